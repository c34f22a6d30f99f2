#include "install/transfer/unpacker/lzw_decoder.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace lzw {

namespace {

// dict_.spots holds an output position above a string length.
constexpr int kLengthBits = 12;
constexpr uint32_t kLengthMask = (uint32_t{1} << kLengthBits) - 1;
static_assert(kMaxStringLength <= static_cast<int>(kLengthMask));
// Positions are counted in the bits left: the count restarts at the start of a call once it
// could pass them, and one call writes at most half as much.
constexpr uint32_t kPositionLimit = uint32_t{1} << (32 - kLengthBits);
constexpr size_t kCallOutputLimit = kPositionLimit / 2;
// The byte of a suffix never written: the format's 0, which adds the byte 0xFF as 256 does.
constexpr uint8_t kUnwrittenByte = 0xFF;
// The end code's spot: a length above any string's, so that the end code goes the way of the
// long strings, where it is looked for.
constexpr uint32_t kEndSpot = kLengthMask;

// A string of up to this many bytes is copied as one block; a copy may store up to
// kCopyOverrun bytes past the string's end.
constexpr uint32_t kBlock = 16;
constexpr ptrdiff_t kCopyOverrun = kBlock - 1;
// The inner loop reads four codes from every six bytes, as one 8-byte word.
constexpr int kGroupCodes = 4;
constexpr size_t kGroupBytes = 6;
constexpr size_t kGroupRead = 8;
// Room for a group of short strings, each with a copy's overrun.
constexpr ptrdiff_t kGroupRoom = kGroupCodes * (kBlock + kCopyOverrun);
// The x86-64 loop of a full table takes groups twice as wide: eight codes from twelve bytes.
constexpr int kWideCodes = 2 * kGroupCodes;
constexpr size_t kWideBytes = 2 * kGroupBytes;
constexpr size_t kWideRead = kGroupBytes + kGroupRead;
constexpr ptrdiff_t kWideRoom = kWideCodes * (kBlock + kCopyOverrun);

inline void CopyBlock(uint8_t* to, const uint8_t* from) {
    uint8_t block[kBlock];
    std::memcpy(block, from, sizeof block);
    std::memcpy(to, block, sizeof block);
}

inline uint64_t ReadBigEndian64(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::little) {
        return __builtin_bswap64(word);
    }
    return word;
}

inline bool InTable(int index) {
    return index >= 0 && index < kTableSize;
}

inline int16_t Wrap16(int value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// Table values read as indices: unsigned, so they need no widening.
inline size_t Index(int16_t value) {
    return static_cast<uint16_t>(value);
}

// On x86-64 the common steps run as hand-written instructions; LZW_PORTABLE builds the same
// steps in C++ only, as on other machines (the tests check both).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(LZW_PORTABLE)
#define LZW_X86_64 1
#endif

// Branch-free choices of table indices: whether an entry joins or leaves the reuse list follows
// the data, so a branch would often guess wrong. Each choice is one flag test and conditional
// moves.
struct Targets {
    size_t first;
    size_t second;
    size_t third;
};

// Where the three writes that put an old prefix at the newest end go: (0, p, h) when its child
// count has just come to 0, else all three to the slot being taken.
[[gnu::always_inline]] inline Targets JoinTargets(int children, size_t slot, size_t p, size_t h) {
    Targets t{slot, slot, slot};
#ifdef LZW_X86_64
    const size_t zero = 0;
    asm("testl %[v], %[v]\n\t"
        "cmovzq %[z], %[a]\n\t"
        "cmovzq %[p], %[b]\n\t"
        "cmovzq %[h], %[c]"
        : [a] "+r"(t.first), [b] "+r"(t.second), [c] "+r"(t.third)
        : [v] "r"(children), [z] "r"(zero), [p] "r"(p), [h] "r"(h)
        : "cc");
#else
    if (children == 0) {
        t = {0, p, h};
    }
#endif
    return t;
}

// A code whose link is v gains a child. When v is below 0 (it has children) its link becomes
// v - 1 and the two unlinking writes go to the slot being taken; else they go to its neighbours
// (a towards the oldest end, v towards the newest) and its link becomes -1.
struct ChildStep {
    size_t older;
    size_t newer;
    int link;
};
[[gnu::always_inline]] inline ChildStep AddChildTargets(int v, size_t a, size_t slot) {
    ChildStep c{a, static_cast<uint16_t>(v), v - 1};
#ifdef LZW_X86_64
    const int minusOne = -1;
    asm("testl %[v], %[v]\n\t"
        "cmovsq %[s], %[a]\n\t"
        "cmovsq %[s], %[b]\n\t"
        "cmovnsl %[m], %[l]"
        : [a] "+r"(c.older), [b] "+r"(c.newer), [l] "+r"(c.link)
        : [v] "r"(v), [s] "r"(slot), [m] "r"(minusOne)
        : "cc");
#else
    if (v < 0) {
        c.older = slot;
        c.newer = slot;
    } else {
        c.link = -1;
    }
#endif
    return c;
}

#ifdef LZW_X86_64

// One step of the x86-64 inner loop, for the code that EXTRACT takes from the group's word: the
// common case of DecodeWellFormed<true, false> (a short string written in this call's output),
// its steps in the same order on the same fields. Any other code leaves the loop at EXIT before
// anything is changed.
// clang-format off
#define LZW_SHORT_STEP(EXTRACT, EXIT, LONG, SPELL, JOIN)                                          \
    EXTRACT                                                                                       \
    "movzwl 6(%[e]), %k[t6]\n\t"                /* slot = link[0], the oldest */                  \
    "cmpq %[t6], %[c]\n\t"                                                                        \
    "je " EXIT "\n\t"                           /* the slot recycled for this very code */        \
    "movl %c[so](%[e],%[c],4), %k[t1]\n\t"      /* spot */                                        \
    "movl %k[t1], %k[t2]\n\t"                                                                     \
    "andl $4095, %k[t2]\n\t"                    /* length */                                      \
    "cmpl $16, %k[t2]\n\t"                                                                        \
    "ja " LONG "\n\t"                           /* longer than one block, or the end code */      \
    "cmpl %[base], %k[t1]\n\t"                                                                    \
    "jb " SPELL "\n\t"                          /* not in this call's output */                   \
    "shrl $12, %k[t1]\n\t"                      /* where it was written */                        \
    "movzbl (%[o],%[t1]), %k[t3]\n\t"           /* its first byte */                              \
    "movb %b[t3], (%[o],%[pos])\n\t"                                                              \
    "movdqu (%[o],%[t1]), %%xmm0\n\t"                                                             \
    "movdqu %%xmm0, (%[o],%[pos])\n"                                                              \
    JOIN ":\n\t"                                                                                  \
    "movb %b[t3], 2(%[e],%[open],8)\n\t"        /* the open entry adds the first byte */          \
    "movl %k[pos], %k[t1]\n\t"                                                                    \
    "shll $12, %k[t1]\n\t"                                                                        \
    "leal 1(%q[t1],%q[t2]), %k[t1]\n\t"                                                           \
    "movl %k[t1], %c[so](%[e],%[t6],4)\n\t"     /* spot[slot]: here, one byte longer */           \
    "addq %[t2], %[pos]\n\t"                                                                      \
    "movzwl 6(%[e],%[t6],8), %k[t1]\n\t"        /* newer = link[slot] */                          \
    "movw %w[t1], 6(%[e])\n\t"                  /* link[0] = newer */                             \
    "movw $0, 4(%[e],%[t1],8)\n\t"              /* next[newer] = 0 */                             \
    "movzwl (%[e],%[t6],8), %k[t1]\n\t"         /* p = prefix[slot] */                            \
    "movzwl 4(%[e]), %k[t2]\n\t"                /* h = next[0] */                                 \
    "movq %[t2], %[t3]\n\t"                     /* the newest, written to next[0] below */        \
    "movq %[t6], %[t4]\n\t"                                                                       \
    "movq %[t6], %[t5]\n\t"                                                                       \
    "addw $1, 6(%[e],%[t1],8)\n\t"              /* p loses a child; ZF: none left */              \
    "cmovzq %[t1], %[t3]\n\t"                   /* then p joins the newest end */                 \
    "cmovzq %[t1], %[t4]\n\t"                                                                     \
    "cmovzq %[t2], %[t5]\n\t"                                                                     \
    "movw %w[t2], 4(%[e],%[t4],8)\n\t"          /* next[p] = h */                                 \
    "movw %w[t1], 6(%[e],%[t5],8)\n\t"          /* link[h] = p */                                 \
    "movzwl 6(%[e],%[c],8), %k[t1]\n\t"         /* v = link[code] */                              \
    "movzwl 4(%[e],%[c],8), %k[t2]\n\t"         /* a = next[code] */                              \
    "leal -1(%q[t1]), %k[t5]\n\t"                                                                 \
    "movq %[t2], %[t4]\n\t"                                                                       \
    "testw %w[t1], %w[t1]\n\t"                  /* SF: it has children; ZF: it is newest */       \
    "cmovsq %[t6], %[t4]\n\t"                                                                     \
    "movw %w[t1], 6(%[e],%[t4],8)\n\t"          /* link[a] = v */                                 \
    "cmovzq %[t2], %[t3]\n\t"                   /* then a is newest after it */                   \
    "cmovsq %[t6], %[t1]\n\t"                                                                     \
    "movw %w[t2], 4(%[e],%[t1],8)\n\t"          /* next[v] = a */                                 \
    "cmovnsl %[m1], %k[t5]\n\t"                                                                   \
    "movw %w[t5], 6(%[e],%[c],8)\n\t"           /* link[code]: one child more */                  \
    "movw %w[t6], 4(%[e])\n\t"                  /* next[0] = slot */                              \
    "movw %w[t6], 6(%[e],%[t3],8)\n\t"          /* link[h] = slot, h the newest */                \
    "movl %k[t3], 4(%[e],%[t6],8)\n\t"          /* next[slot] = h, link[slot] = 0 */              \
    "movw %w[c], (%[e],%[t6],8)\n\t"            /* prefix[slot] = code */                         \
    "movq %[t6], %[open]\n\t"
// clang-format on

// The string of a step spelled out backwards from the code table when it was not written in
// this call's output; every entry on the way starts here too. Returns to the step at JOIN with
// the first byte.
// clang-format off
#define LZW_SPELL(SPELL, JOIN)                                                                    \
    SPELL ":\n\t"                                                                                 \
    "movq %[c], %[t3]\n\t"                      /* x = code */                                    \
    "leaq -1(%[pos],%[t2]), %[t4]\n\t"          /* where x's last byte goes */                    \
    "movl %k[pos], %k[t5]\n\t"                                                                    \
    "shll $12, %k[t5]\n\t"                                                                        \
    "addl %k[t2], %k[t5]\n"                     /* x's spot: here, with its length */             \
    "1:\n\t"                                                                                      \
    "cmpq %[pos], %[t4]\n\t"                                                                      \
    "je 2f\n\t"                                                                                   \
    "movzbl 2(%[e],%[t3],8), %k[t1]\n\t"                                                          \
    "movb %b[t1], (%[o],%[t4])\n\t"             /* the byte x adds */                             \
    "movl %k[t5], %c[so](%[e],%[t3],4)\n\t"                                                       \
    "movzwl (%[e],%[t3],8), %k[t3]\n\t"         /* x = prefix[x] */                               \
    "decq %[t4]\n\t"                                                                              \
    "decl %k[t5]\n\t"                                                                             \
    "jmp 1b\n"                                                                                    \
    "2:\n\t"                                                                                      \
    "movl %k[t5], %c[so](%[e],%[t3],4)\n\t"     /* the literal's spot */                          \
    "decl %k[t3]\n\t"                           /* the first byte */                              \
    "movb %b[t3], (%[o],%[pos])\n\t"                                                              \
    "cmpq %[open], %[c]\n\t"                                                                      \
    "jne " JOIN "b\n\t"                                                                           \
    "leaq (%[pos],%[t2]), %[t1]\n\t"            /* the open entry ends with that byte too */      \
    "movb %b[t3], -1(%[o],%[t1])\n\t"                                                             \
    "jmp " JOIN "b\n"
// clang-format on

// The string of a step longer than one block: copied block by block when there is room for it
// and a group of short strings more, spelled out when it was not written in this call's output. The
// end code, or too little room, leaves the loop at EXIT. Returns to the step at JOIN with the
// first byte.
// clang-format off
#define LZW_LONG(LONG, EXIT, SPELL, JOIN)                                                         \
    LONG ":\n\t"                                                                                  \
    "testq %[c], %[c]\n\t"                                                                        \
    "je " EXIT "\n\t"                           /* the end code */                                \
    "movq %[end], %[t3]\n\t"                                                                      \
    "subq %[pos], %[t3]\n\t"                                                                      \
    "leaq %c[room](%[t2]), %[t4]\n\t"                                                                  \
    "cmpq %[t4], %[t3]\n\t"                                                                       \
    "jb " EXIT "\n\t"                           /* no room for it and a group more */         \
    "cmpl %[base], %k[t1]\n\t"                                                                    \
    "jb " SPELL "\n\t"                                                                            \
    "shrl $12, %k[t1]\n\t"                                                                        \
    "movzbl (%[o],%[t1]), %k[t3]\n\t"                                                             \
    "movb %b[t3], (%[o],%[pos])\n\t"                                                              \
    "leaq (%[o],%[t1]), %[t4]\n\t"                                                                \
    "leaq (%[o],%[pos]), %[t5]\n\t"                                                               \
    "xorl %k[t3], %k[t3]\n"                                                                       \
    "1:\n\t"                                                                                      \
    "movdqu (%[t4],%[t3]), %%xmm0\n\t"                                                            \
    "movdqu %%xmm0, (%[t5],%[t3])\n\t"                                                            \
    "addq $16, %[t3]\n\t"                                                                         \
    "cmpq %[t2], %[t3]\n\t"                                                                       \
    "jb 1b\n\t"                                                                                   \
    "movzbl (%[o],%[pos]), %k[t3]\n\t"          /* the first byte */                              \
    "jmp " JOIN "b\n"
// clang-format on

// The pieces of the loop for code J of a group (0 to 7), with its labels: 2J the step, 5J its
// leaving the loop, 6J its spelling out, 7J its joining, 8J its long string.
#define LZW_FIRST_CODE "movq %[word], %[c]\n\tshrq $52, %[c]\n\t"
#define LZW_CODE(SHIFT) "movq %[word], %[c]\n\tshrq $" #SHIFT ", %[c]\n\tandl $4095, %k[c]\n\t"
#define LZW_STEP_AT(J, EXTRACT) \
    "2" #J ":\n\t" LZW_SHORT_STEP(EXTRACT, "5" #J "f", "8" #J "f", "6" #J "f", "7" #J)
#define LZW_OUT_OF_LINE(J) \
    LZW_LONG("8" #J, "5" #J "f", "6" #J "f", "7" #J) LZW_SPELL("6" #J, "7" #J)
#define LZW_LEAVE(J) "5" #J ":\n\tmovl $" #J ", %k[c]\n\tjmp 9f\n"

// Runs LZW_SHORT_STEP over groups of eight codes, each group twelve bytes read as two 8-byte
// words, while in is not stop and pos is not above roomy. It starts with code k of the group at
// in (the checks of a group are made at its start). It returns with k = 8 when the groups or
// the room run out, else with k the code of the group at in that it left alone.
[[gnu::always_inline]] inline void ShortSteps(void* entries, uint8_t* origin, size_t& pos,
                                              size_t& open, const uint8_t*& in, size_t& k,
                                              const uint8_t* stop, size_t roomy, size_t end,
                                              uint32_t base) {
    static constexpr int kMinusOne = -1;
    uint64_t word;
    size_t t1, t2, t3, t4, t5, t6;
    asm("testq %[c], %[c]\n\t"
        "je 1f\n\t"
        "cmpq $4, %[c]\n\t"
        "jae 3f\n\t"
        "movq (%[in]), %[word]\n\t"
        "bswapq %[word]\n\t"
        "cmpq $2, %[c]\n\t"
        "jb 21f\n\t"
        "je 22f\n\t"
        "jmp 23f\n"
        "3:\n\t"
        "movq 6(%[in]), %[word]\n\t"
        "bswapq %[word]\n\t"
        "cmpq $5, %[c]\n\t"
        "jb 24f\n\t"
        "je 25f\n\t"
        "cmpq $6, %[c]\n\t"
        "je 26f\n\t"
        "jmp 27f\n"
        "0:\n\t"
        "movq (%[in]), %[word]\n\t"
        "bswapq %[word]\n\t"
        LZW_STEP_AT(0, LZW_FIRST_CODE) LZW_STEP_AT(1, LZW_CODE(40))
        LZW_STEP_AT(2, LZW_CODE(28)) LZW_STEP_AT(3, LZW_CODE(16))
        "movq 6(%[in]), %[word]\n\t"
        "bswapq %[word]\n\t"
        LZW_STEP_AT(4, LZW_FIRST_CODE) LZW_STEP_AT(5, LZW_CODE(40))
        LZW_STEP_AT(6, LZW_CODE(28)) LZW_STEP_AT(7, LZW_CODE(16))
        "addq $12, %[in]\n"
        "1:\n\t"
        "cmpq %[stop], %[in]\n\t"
        "je 40f\n\t"
        "cmpq %[roomy], %[pos]\n\t"
        "jbe 0b\n"
        "40:\n\t"
        "movl $8, %k[c]\n\t"
        "jmp 9f\n"
        LZW_OUT_OF_LINE(0) LZW_OUT_OF_LINE(1) LZW_OUT_OF_LINE(2) LZW_OUT_OF_LINE(3)
        LZW_OUT_OF_LINE(4) LZW_OUT_OF_LINE(5) LZW_OUT_OF_LINE(6) LZW_OUT_OF_LINE(7)
        LZW_LEAVE(0) LZW_LEAVE(1) LZW_LEAVE(2) LZW_LEAVE(3)
        LZW_LEAVE(4) LZW_LEAVE(5) LZW_LEAVE(6) LZW_LEAVE(7)
        "9:"
        : [c] "+r"(k), [pos] "+r"(pos), [open] "+r"(open), [in] "+r"(in), [word] "=&r"(word),
          [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4), [t5] "=&r"(t5),
          [t6] "=&r"(t6)
        : [e] "r"(entries), [o] "r"(origin), [stop] "m"(stop), [roomy] "m"(roomy),
          [end] "m"(end), [base] "m"(base), [m1] "m"(kMinusOne), [so] "i"(kTableSize * 8),
          [room] "i"(kWideRoom)
        : "cc", "memory", "xmm0");
}
#undef LZW_SHORT_STEP
#undef LZW_FIRST_CODE
#undef LZW_CODE
#undef LZW_STEP_AT
#undef LZW_OUT_OF_LINE
#undef LZW_LEAVE
#undef LZW_SPELL
#undef LZW_LONG
#endif

}  // namespace

LzwDecoder::LzwDecoder() {
    Reset();
}

void LzwDecoder::Reset() {
    dict_.entries.fill(
        Entry{.prefix = 0, .byte = kUnwrittenByte, .unused = 0, .next = 0, .link = 0});
    dict_.spots.fill(0);
    for (int code = kFirstLiteral; code <= kLastLiteral; ++code) {
        dict_.entries[code].link = -1;
        dict_.spots[code] = 1;
    }
    for (int slot = kFirstSlot; slot < kLastSlot; ++slot) {
        dict_.entries[slot].next = static_cast<int16_t>(slot + 1);
    }
    dict_.entries[kLastSlot].next = -1;
    dict_.spots[kEndCode] = kEndSpot;
    freeSlot_ = kFirstSlot;
    written_ = 1;  // no string has been written at position 0 or later in this call
    runStart_ = nullptr;
    runEnd_ = nullptr;
    open_ = 0;
    exact_ = false;
    bits_ = 0;
    bitCount_ = 0;
    final_ = DecodeStatus::NeedInput;
}

LzwTables LzwDecoder::Tables() const {
    LzwTables t;
    for (int i = 0; i < kTableSize; ++i) {
        t.prefix[i] = dict_.entries[i].prefix;
        t.suffix[i] = static_cast<int16_t>(dict_.entries[i].byte + 1);
        t.next[i] = dict_.entries[i].next;
        t.link[i] = dict_.entries[i].link;
    }
    t.suffix[0] = 0;  // the anchor's suffix is never written by the format
    t.freeSlot = static_cast<int16_t>(freeSlot_);
    return t;
}

// One code while the tables keep their well-formed shape: no entry on the reuse list has a child
// and no chain loops. That holds while every code is a literal or an assigned slot other than the
// one being recycled for this very code; for any other code (the end code too), or when its
// string does not fit in the output, nothing is changed and false returned. kCheckRoom: the room
// left is not known; else there is room for a block of every short string. The steps on the
// tables are the format's own. The string is copied from where it was last written in this
// call's output, or else spelled out backwards from the code table. kTableFull: the free chain is
// used up.
template <bool kTableFull, bool kCheckRoom>
[[gnu::always_inline]] inline bool LzwDecoder::DecodeWellFormed(size_t code, uint8_t* origin,
                                                                uint32_t& pos, uint32_t end,
                                                                uint32_t base, unsigned& open,
                                                                int& free_slot) {
    Entry* const e = dict_.entries.data();
    uint32_t* const s = dict_.spots.data();
    size_t slot;
    if (kTableFull) {
        slot = Index(e[0].link);
        if (code == slot) {
            return false;
        }
    } else {
        slot = static_cast<size_t>(free_slot);
        if (code - 1 >= slot - 1) {  // the end code too
            return false;
        }
    }
    const uint32_t spot = s[code];
    const uint32_t length = spot & kLengthMask;
    uint8_t* const o = origin + pos;
    bool spell = spot < base;  // not written in this call
    if (kCheckRoom) {
        const ptrdiff_t room = static_cast<ptrdiff_t>(end) - static_cast<ptrdiff_t>(pos);
        if (code == kEndCode || room < static_cast<ptrdiff_t>(length)) {
            return false;
        }
        if (room < static_cast<ptrdiff_t>(length) + kCopyOverrun) {
            spell = true;  // no room for a copy's overrun
        }
    } else if (length > kBlock) {
        // The room of a group counts short strings only: a long one needs its own room and
        // that of the short strings that may follow it in the group.
        if (code == kEndCode || static_cast<ptrdiff_t>(end) - static_cast<ptrdiff_t>(pos) <
                                    static_cast<ptrdiff_t>(length) + kGroupRoom) {
            return false;
        }
    }

    // Take the slot: the next free one, or the oldest on the reuse list, whose old prefix loses
    // a child and joins the newest end when that was its last. Whether it joins follows the
    // data, so a branch would often guess wrong: when it does not, the same writes go to the
    // slot itself, which nothing refers to any more and the steps below write over.
    if (kTableFull) {
        const size_t newer = Index(e[slot].link);
        e[0].link = static_cast<int16_t>(newer);
        e[newer].next = 0;
        const size_t p = Index(e[slot].prefix);
        const int children = e[p].link + 1;
        e[p].link = static_cast<int16_t>(children);
        const size_t h = Index(e[0].next);
        const Targets join = JoinTargets(children, slot, p, h);
        e[join.first].next = static_cast<int16_t>(p);
        e[join.second].next = static_cast<int16_t>(h);
        e[join.third].link = static_cast<int16_t>(p);
    } else if (kCheckRoom) {
        free_slot = e[slot].next;
    } else {
        free_slot = static_cast<int>(slot) + 1;  // the callers keep off the last free slot
    }

    // The string, and the previous code's entry completed with its first byte. (Before the
    // first code the open entry is 0, whose suffix is never read.) A code that names the open
    // entry ends with that same first byte: the copy reads it from the first byte written.
    const uint32_t now = pos << kLengthBits;
    uint8_t first;
    if (__builtin_expect(!spell, 1)) {
        const uint8_t* const from = origin + (spot >> kLengthBits);
        first = from[0];
        o[0] = first;
        CopyBlock(o, from);
        if (__builtin_expect(length > kBlock, 0)) {
            for (uint32_t done = kBlock; done < length; done += kBlock) {
                CopyBlock(o + done, from + done);
            }
        }
    } else {
        // Spelled out backwards; every entry on the way starts here too.
        size_t x = code;
        for (uint32_t i = length - 1; i > 0; --i) {
            o[i] = e[x].byte;
            s[x] = now | (i + 1);
            x = Index(e[x].prefix);
        }
        first = static_cast<uint8_t>(x - 1);
        o[0] = first;
        s[x] = now | 1;
        if (code == open) {
            o[length - 1] = first;
        }
    }
    e[open].byte = first;
    pos += length;

    // The code gains a child: a childless code leaves the reuse list. For a code that has
    // children already, the unlinking writes go to the slot, as above.
    const int v = e[code].link;
    const size_t a = Index(e[code].next);
    const ChildStep child = AddChildTargets(v, a, slot);
    e[child.older].link = static_cast<int16_t>(v);
    e[child.newer].next = static_cast<int16_t>(a);
    e[code].link = static_cast<int16_t>(child.link);

    // The new entry extends the code and is newest on the reuse list; its string starts where
    // the code's was just written.
    const size_t h = Index(e[0].next);
    e[0].next = static_cast<int16_t>(slot);
    e[h].link = static_cast<int16_t>(slot);
    e[slot].next = static_cast<int16_t>(h);
    e[slot].link = 0;
    e[slot].prefix = static_cast<int16_t>(code);
    s[slot] = now + length + 1;
    open = static_cast<unsigned>(slot);
    return true;
}

// One code by the format's steps exactly, with every table index checked: used once the stream
// has left the well-formed shape. An index outside the tables or a prefix chain that loops makes
// the stream Damaged. Nothing changes when the string does not fit.
LzwDecoder::Outcome LzwDecoder::DecodeExact(int code, uint8_t*& out, const uint8_t* out_end) {
    Entry* const e = dict_.entries.data();

    // The string's length and first literal. The chain visits distinct slots or loops forever.
    int steps = 0;
    int x = code;
    while (x > kLastLiteral) {
        if (++steps > kSlotCount) {
            return Outcome::Damaged;
        }
        x = e[x].prefix;
    }
    const int literal = x;  // 0 only in a damaged stream
    const int length = steps + (literal != 0 ? 1 : 0);
    if (out_end - out < length) {
        return Outcome::NoRoom;
    }

    int slot = 0;
    if (freeSlot_ != -1) {
        slot = freeSlot_;
        if (!InTable(slot)) {
            return Outcome::Damaged;
        }
        freeSlot_ = e[slot].next;
    } else {
        slot = e[0].link;
        if (!InTable(slot) || !InTable(e[slot].link)) {
            return Outcome::Damaged;
        }
        const int newer = e[slot].link;
        e[0].link = Wrap16(newer);
        e[newer].next = 0;
        const int p = e[slot].prefix;
        e[p].link = Wrap16(e[p].link + 1);
        if (e[p].link == 0) {
            const int h = e[0].next;
            if (!InTable(h)) {
                return Outcome::Damaged;
            }
            e[0].next = Wrap16(p);
            e[p].next = Wrap16(h);
            e[h].link = Wrap16(p);
        }
    }

    if (open_ != 0 && literal != 0) {
        e[open_].byte = static_cast<uint8_t>(literal - 1);
    }
    open_ = static_cast<unsigned>(slot);

    uint8_t* at = out + length;
    for (x = code; x > kLastLiteral; x = e[x].prefix) {
        *--at = e[x].byte;
    }
    if (literal != 0) {
        *--at = static_cast<uint8_t>(literal - 1);
    }
    out += length;

    if (e[code].link < 0) {
        e[code].link = Wrap16(e[code].link - 1);
    } else {
        const int a = e[code].next;
        const int b = e[code].link;
        if (!InTable(a) || !InTable(b)) {
            return Outcome::Damaged;
        }
        e[a].link = Wrap16(b);
        e[b].next = Wrap16(a);
        e[code].link = -1;
    }

    const int h = e[0].next;
    if (!InTable(h)) {
        return Outcome::Damaged;
    }
    e[0].next = Wrap16(slot);
    e[slot].link = 0;
    e[h].link = Wrap16(slot);
    e[slot].next = Wrap16(h);
    e[slot].prefix = Wrap16(code);
    return Outcome::Ok;
}

LzwDecoder::Outcome LzwDecoder::DecodeOne(int code, Cursor& cursor) {
    if (code == kEndCode) {
        return Outcome::End;
    }
    if (!exact_) {
        const auto c = static_cast<size_t>(code);
        if (freeSlot_ != -1
                ? DecodeWellFormed<false, true>(c, cursor.origin, cursor.pos, cursor.end,
                                                cursor.base, open_, freeSlot_)
                : DecodeWellFormed<true, true>(c, cursor.origin, cursor.pos, cursor.end,
                                               cursor.base, open_, freeSlot_)) {
            return Outcome::Ok;
        }
        if (static_cast<unsigned>(code - 1) < static_cast<unsigned>(kLastLiteral) ||
            (freeSlot_ != -1 ? code < freeSlot_ : code != dict_.entries[0].link)) {
            return Outcome::NoRoom;
        }
        // The stream leaves the well-formed shape; from here on every code goes step by step.
        exact_ = true;
    }
    uint8_t* out = cursor.origin + cursor.pos;
    const Outcome outcome = DecodeExact(code, out, cursor.origin + cursor.end);
    cursor.pos = static_cast<uint32_t>(out - cursor.origin);
    return outcome;
}

// The inner loop: four codes from every six input bytes, with no check of the input inside the
// loop (on x86-64 with the table full, eight from every twelve through ShortSteps, until the
// room for a group of eight runs out). It stops at the end of the input, after max_codes, when
// the output has no room for a group of short strings, before the last free slot, or at a code
// it leaves to DecodeOne (the end code, a code outside the well-formed shape, a long string that
// does not fit); the bits of a code begun in the last byte used wait in the bit reader.
template <bool kTableFull>
[[gnu::noinline]] void LzwDecoder::FastCodes(const uint8_t*& in, const uint8_t* in_end,
                                             uint32_t& codes, uint32_t max_codes, Cursor& cursor) {
#ifdef LZW_X86_64
    constexpr bool kWide = kTableFull;
#else
    constexpr bool kWide = false;
#endif
    constexpr size_t kCodes = kWide ? kWideCodes : kGroupCodes;
    constexpr size_t kBytes = kWide ? kWideBytes : kGroupBytes;
    constexpr size_t kRead = kWide ? kWideRead : kGroupRead;
    constexpr ptrdiff_t kRoom = kWide ? kWideRoom : kGroupRoom;
    const auto size = static_cast<size_t>(in_end - in);
    const size_t groups = std::min(size >= kRead ? (size - kRead) / kBytes + 1 : 0,
                                   static_cast<size_t>(max_codes - codes) / kCodes);
    if (groups == 0 || cursor.end - cursor.pos < kRoom) {
        return;
    }
    const uint8_t* i = in;
    const uint8_t* const stop = in + kBytes * groups;
    uint8_t* const origin = cursor.origin;
    const uint32_t end = cursor.end;
    const uint32_t base = cursor.base;
    uint32_t roomy = end - kRoom;
    uint32_t pos = cursor.pos;
    unsigned open = open_;
    int freeSlot = freeSlot_;
    unsigned done = 0;   // codes decoded in the group where the loop stopped
    bool narrow = true;  // go on with groups of four
#ifdef LZW_X86_64
    if constexpr (kWide) {
        // The layout the instructions address: an entry's fields at 0, 2, 4 and 6, the spots
        // right after the entries.
        static_assert(sizeof(Entry) == 8 && offsetof(Entry, prefix) == 0 &&
                      offsetof(Entry, byte) == 2 && offsetof(Entry, next) == 4 &&
                      offsetof(Entry, link) == 6);
        static_assert(offsetof(Dictionary, spots) == kTableSize * sizeof(Entry));
        size_t at = pos;
        size_t opened = open;
        size_t k = 0;
        for (;;) {
            ShortSteps(dict_.entries.data(), origin, at, opened, i, k, stop, roomy, end, base);
            if (k == kCodes) {
                break;  // the groups or the room ran out
            }
            // Code k of the group at i is not a short string of this call, nor a long one with
            // room to spare: the general step.
            const uint64_t word = ReadBigEndian64(i + (k / kGroupCodes) * kGroupBytes);
            const size_t code = (word >> (52 - 12 * (k % kGroupCodes))) & 0xFFF;
            uint32_t p32 = static_cast<uint32_t>(at);
            unsigned o32 = static_cast<unsigned>(opened);
            if (!DecodeWellFormed<true, false>(code, origin, p32, end, base, o32, freeSlot)) {
                done = static_cast<unsigned>(k);
                narrow = false;
                break;
            }
            at = p32;
            opened = o32;
            if (++k == kCodes) {
                i += kBytes;
                k = 0;
            } else if (at > roomy) {
                done = static_cast<unsigned>(k);
                narrow = false;
                break;
            }
        }
        pos = static_cast<uint32_t>(at);
        open = static_cast<unsigned>(opened);
        // The last groups that the room allows, four codes at a time.
        roomy = end - kGroupRoom;
    }
#endif
    if (narrow) {
        while (i != stop && pos <= roomy) {
            if (!kTableFull && freeSlot > kLastSlot - kGroupCodes) {
                break;
            }
            const uint64_t word = ReadBigEndian64(i);
            if (!DecodeWellFormed<kTableFull, false>(word >> 52, origin, pos, end, base, open,
                                                     freeSlot)) {
                break;
            }
            if (!DecodeWellFormed<kTableFull, false>((word >> 40) & 0xFFF, origin, pos, end, base,
                                                     open, freeSlot)) {
                done = 1;
                break;
            }
            if (!DecodeWellFormed<kTableFull, false>((word >> 28) & 0xFFF, origin, pos, end, base,
                                                     open, freeSlot)) {
                done = 2;
                break;
            }
            if (!DecodeWellFormed<kTableFull, false>((word >> 16) & 0xFFF, origin, pos, end, base,
                                                     open, freeSlot)) {
                done = 3;
                break;
            }
            i += kGroupBytes;
        }
    }
    codes += static_cast<uint32_t>(kGroupCodes * static_cast<size_t>(i - in) / kGroupBytes) + done;
    // Code k of a group begins at bit 12 k: an odd one in the middle of a byte.
    i += (3 * done + 1) / 2;
    if ((done & 1) != 0) {
        bits_ = i[-1] & 0x0Fu;
        bitCount_ = kCodeBits - 8;
    }
    in = i;
    cursor.pos = pos;
    open_ = open;
    freeSlot_ = freeSlot;
}

DecodeStep LzwDecoder::Decode(std::span<const uint8_t> input, bool input_ends,
                              std::span<uint8_t> output, uint32_t max_codes) {
    return DecodeAfter(input, input_ends, output, 0, max_codes);
}

DecodeStep LzwDecoder::DecodeAfter(std::span<const uint8_t> input, bool input_ends,
                                   std::span<uint8_t> buffer, size_t held, uint32_t max_codes) {
    if (final_ != DecodeStatus::NeedInput) {
        return {.status = final_};
    }
    held = std::min(held, buffer.size());
    std::span<uint8_t> output = buffer.subspan(held);
    if (output.size() > kCallOutputLimit) {
        output = output.first(kCallOutputLimit);
    }
    const auto start = reinterpret_cast<uintptr_t>(output.data());
    if (start != reinterpret_cast<uintptr_t>(runEnd_)) {
        runStart_ = output.data();  // the output does not go on from the latest
    }
    // Restart the position count before it could pass its bits in this call; no string
    // written before keeps its position then.
    if (written_ + output.size() >= kPositionLimit) {
        for (uint32_t& spot : dict_.spots) {
            spot &= kLengthMask;
        }
        written_ = 1;
        runStart_ = output.data();
    }
    // The bytes before this call's output that are the latest calls' output, still in place,
    // hold the positions just below written_; strings written before them count as gone.
    const auto kept =
        static_cast<uint32_t>(start - std::max(reinterpret_cast<uintptr_t>(buffer.data()),
                                               reinterpret_cast<uintptr_t>(runStart_)));
    const uint8_t* in = input.data();
    const uint8_t* const in_end = in + input.size();
    // Output position p is at origin + p; this call's output holds positions written_ up.
    Cursor cursor{.origin = reinterpret_cast<uint8_t*>(start - written_),
                  .pos = written_,
                  .end = written_ + static_cast<uint32_t>(output.size()),
                  .base = (written_ - kept) << kLengthBits};
    uint32_t codes = 0;
    DecodeStatus status = DecodeStatus::NeedInput;
    for (;;) {
        if (bitCount_ == 0 && !exact_) {
            if (freeSlot_ != -1) {
                FastCodes<false>(in, in_end, codes, max_codes, cursor);
            } else {
                FastCodes<true>(in, in_end, codes, max_codes, cursor);
            }
        }
        if (codes == max_codes) {
            status = DecodeStatus::Paused;
            break;
        }
        while (bitCount_ < kCodeBits && in != in_end) {
            bits_ = (bits_ << 8) | *in++;
            bitCount_ += 8;
        }
        if (bitCount_ < kCodeBits) {
            status = input_ends ? DecodeStatus::Truncated : DecodeStatus::NeedInput;
            break;
        }
        const int code = static_cast<int>((bits_ >> (bitCount_ - kCodeBits)) & 0xFFF);
        const Outcome outcome = DecodeOne(code, cursor);
        if (outcome == Outcome::NoRoom) {
            status = DecodeStatus::OutputFull;
            break;
        }
        bitCount_ -= kCodeBits;
        if (outcome == Outcome::End) {
            status = DecodeStatus::Done;
            break;
        }
        if (outcome == Outcome::Damaged) {
            status = DecodeStatus::Damaged;
            break;
        }
        ++codes;
    }
    const uint32_t produced = cursor.pos - written_;
    written_ = cursor.pos;
    runEnd_ = output.data() + produced;
    if (status == DecodeStatus::Done || status == DecodeStatus::Truncated ||
        status == DecodeStatus::Damaged) {
        final_ = status;
    }
    return {.consumed = static_cast<size_t>(in - input.data()),
            .produced = produced,
            .codes = codes,
            .status = status};
}

DecodeStatus DecodeAll(std::span<const uint8_t> stream, std::vector<uint8_t>& output) {
    LzwDecoder decoder;
    std::vector<uint8_t> buffer(64 * 1024);
    for (;;) {
        const DecodeStep step = decoder.Decode(stream, true, buffer);
        stream = stream.subspan(step.consumed);
        output.insert(output.end(), buffer.begin(),
                      buffer.begin() + static_cast<ptrdiff_t>(step.produced));
        if (step.status != DecodeStatus::OutputFull) {
            return step.status;
        }
    }
}

}  // namespace lzw
