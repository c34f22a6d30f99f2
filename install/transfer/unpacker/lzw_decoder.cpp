#include "install/transfer/unpacker/lzw_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lzw {

namespace {

// A string copy may store up to this many bytes past the string's end.
constexpr ptrdiff_t kCopyOverrun = 15;
// Output positions are counted in 32 bits: the count restarts at the start of a call once it
// has passed this, and one call writes at most this much.
constexpr uint32_t kPositionLimit = uint32_t{1} << 31;

inline void Copy16(uint8_t* to, const uint8_t* from) {
    uint8_t block[16];
    std::memcpy(block, from, sizeof block);
    std::memcpy(to, block, sizeof block);
}

inline uint32_t FromBigEndian(uint32_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        return __builtin_bswap32(word);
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

// Branch-free choices of a table index: whether an entry joins or leaves the reuse list follows
// the data, so a branch would often guess wrong.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// if_zero when value is 0, else otherwise.
[[gnu::always_inline]] inline size_t PickIfZero(int value, size_t if_zero, size_t otherwise) {
    asm("testl %[v], %[v]\n\tcmovzq %[z], %[r]"
        : [r] "+r"(otherwise)
        : [v] "r"(value), [z] "r"(if_zero)
        : "cc");
    return otherwise;
}
// if_negative when value is below 0, else otherwise.
[[gnu::always_inline]] inline size_t PickIfNegative(int value, size_t if_negative,
                                                    size_t otherwise) {
    asm("testl %[v], %[v]\n\tcmovsq %[n], %[r]"
        : [r] "+r"(otherwise)
        : [v] "r"(value), [n] "r"(if_negative)
        : "cc");
    return otherwise;
}
#else
inline size_t PickIfZero(int value, size_t if_zero, size_t otherwise) {
    return value == 0 ? if_zero : otherwise;
}
inline size_t PickIfNegative(int value, size_t if_negative, size_t otherwise) {
    return value < 0 ? if_negative : otherwise;
}
#endif

}  // namespace

LzwDecoder::LzwDecoder() {
    Reset();
}

void LzwDecoder::Reset() {
    tables_.Reset();
    length_.fill(0);
    for (int code = kFirstLiteral; code <= kLastLiteral; ++code) {
        length_[code] = 1;
    }
    where_.fill(0);
    written_ = 1;  // no string has been written at position 0 or later in this call
    open_ = 0;
    exact_ = false;
    bits_ = 0;
    bitCount_ = 0;
    final_ = DecodeStatus::NeedInput;
}

// One code while the tables keep their well-formed shape: no entry on the reuse list has a child
// and no chain loops. That holds while every code is a literal or an assigned slot other than the
// one being recycled for this very code; for any other code, or (kCheckRoom) when its string does
// not fit in the output, nothing is changed and false returned. The steps on the tables are the
// format's own. The string is copied from where it was last written in this call's output, or
// else spelled out backwards from the code table. kTableFull: the free chain is known to be used
// up.
template <bool kTableFull, bool kCheckRoom>
[[gnu::always_inline]] inline bool LzwDecoder::DecodeWellFormed(size_t code, uint8_t*& out,
                                                                const uint8_t* out_end,
                                                                Cursor& cursor) {
    LzwTables& t = tables_;
    const bool full = kTableFull || t.freeSlot == -1;
    size_t slot;
    if (full) {
        slot = Index(t.link[0]);
        if (code == slot) {  // the callers have ruled out the end code
            return false;
        }
    } else {
        slot = Index(t.freeSlot);
        if (code - 1 >= slot - 1) {
            return false;
        }
    }
    const uint32_t length = length_[code];
    bool tight = false;  // no room for a copy's overrun
    if (kCheckRoom) {
        const ptrdiff_t room = out_end - out;
        if (room < static_cast<ptrdiff_t>(length)) {
            return false;
        }
        tight = room < static_cast<ptrdiff_t>(length) + kCopyOverrun;
    }

    // Take the slot: the next free one, or the oldest on the reuse list, whose old prefix loses
    // a child and joins the newest end when that was its last. Whether it joins follows the
    // data, so a branch would often guess wrong: when it does not, the same writes go to the
    // slot itself, which nothing refers to any more and the steps below write over.
    if (full) {
        const size_t newer = Index(t.link[slot]);
        t.link[0] = static_cast<int16_t>(newer);
        t.next[newer] = 0;
        const size_t p = Index(t.prefix[slot]);
        const int children = t.link[p] + 1;
        t.link[p] = static_cast<int16_t>(children);
        const size_t h = Index(t.next[0]);
        t.next[PickIfZero(children, 0, slot)] = static_cast<int16_t>(p);
        t.next[PickIfZero(children, p, slot)] = static_cast<int16_t>(h);
        t.link[PickIfZero(children, h, slot)] = static_cast<int16_t>(p);
    } else {
        t.freeSlot = t.next[slot];
    }

    // The string, and the previous code's entry completed with its first byte. (Before the
    // first code the open entry is 0, whose suffix is never read.) A code that names the open
    // entry ends with that same first byte: the copy reads it from the first byte written.
    uint8_t* const o = out;
    const uint32_t now = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(o) - cursor.origin);
    const uint32_t where = where_[code];
    if (__builtin_expect(where >= cursor.base, 1) && !tight) {
        const auto* from = reinterpret_cast<const uint8_t*>(cursor.origin + where);
        const uint8_t first = from[0];
        o[0] = first;
        t.suffix[cursor.open] = static_cast<int16_t>(first + 1);
        Copy16(o, from);
        for (uint32_t done = 16; done < length; done += 16) {
            Copy16(o + done, from + done);
        }
    } else {
        // Spelled out backwards; every entry on the way starts here too.
        size_t x = code;
        for (uint32_t i = length - 1; i > 0; --i) {
            o[i] = static_cast<uint8_t>(t.suffix[x] - 1);
            where_[x] = now;
            x = Index(t.prefix[x]);
        }
        const auto first = static_cast<uint8_t>(x - 1);
        o[0] = first;
        where_[code] = now;
        t.suffix[cursor.open] = static_cast<int16_t>(first + 1);
        if (code == cursor.open) {
            o[length - 1] = first;
        }
    }
    out = o + length;

    // The code gains a child (AddChild): a childless code leaves the reuse list. For a code that
    // has children already, the unlinking writes go to the slot, as above.
    const int v = t.link[code];
    const size_t a = Index(t.next[code]);
    t.link[PickIfNegative(v, slot, a)] = static_cast<int16_t>(v);
    t.next[PickIfNegative(v, slot, static_cast<uint16_t>(v))] = static_cast<int16_t>(a);
    t.link[code] = static_cast<int16_t>((v & (v >> 31)) - 1);  // one more child

    // The new entry extends the code and is newest on the reuse list; its string starts where
    // the code's was just written.
    t.Attach(static_cast<int>(slot), static_cast<int>(code));
    where_[slot] = now;
    length_[slot] = static_cast<uint16_t>(length + 1);
    cursor.open = static_cast<unsigned>(slot);
    return true;
}

// One code by the format's steps exactly, with every table index checked: used once the stream
// has left the well-formed shape. An index outside the tables or a prefix chain that loops makes
// the stream Damaged. Nothing changes when the string does not fit.
LzwDecoder::Outcome LzwDecoder::DecodeExact(int code, uint8_t*& out, const uint8_t* out_end) {
    LzwTables& t = tables_;

    // The string's length and first literal. The chain visits distinct slots or loops forever.
    int steps = 0;
    int x = code;
    while (x > kLastLiteral) {
        if (++steps > kSlotCount) {
            return Outcome::Damaged;
        }
        x = t.prefix[x];
    }
    const int literal = x;  // 0 only in a damaged stream
    const int length = steps + (literal != 0 ? 1 : 0);
    if (out_end - out < length) {
        return Outcome::NoRoom;
    }

    int slot = 0;
    if (t.freeSlot != -1) {
        slot = t.freeSlot;
        if (!InTable(slot)) {
            return Outcome::Damaged;
        }
        t.freeSlot = t.next[slot];
    } else {
        slot = t.link[0];
        if (!InTable(slot) || !InTable(t.link[slot])) {
            return Outcome::Damaged;
        }
        const int newer = t.link[slot];
        t.link[0] = Wrap16(newer);
        t.next[newer] = 0;
        const int p = t.prefix[slot];
        t.link[p] = Wrap16(t.link[p] + 1);
        if (t.link[p] == 0) {
            const int h = t.next[0];
            if (!InTable(h)) {
                return Outcome::Damaged;
            }
            t.next[0] = Wrap16(p);
            t.next[p] = Wrap16(h);
            t.link[h] = Wrap16(p);
        }
    }

    if (open_ != 0 && literal != 0) {
        t.suffix[open_] = Wrap16(literal);
    }
    open_ = slot;

    uint8_t* at = out + length;
    for (x = code; x > kLastLiteral; x = t.prefix[x]) {
        *--at = static_cast<uint8_t>(t.suffix[x] - 1);
    }
    if (literal != 0) {
        *--at = static_cast<uint8_t>(literal - 1);
    }
    out += length;

    if (t.link[code] < 0) {
        t.link[code] = Wrap16(t.link[code] - 1);
    } else {
        const int a = t.next[code];
        const int b = t.link[code];
        if (!InTable(a) || !InTable(b)) {
            return Outcome::Damaged;
        }
        t.link[a] = Wrap16(b);
        t.next[b] = Wrap16(a);
        t.link[code] = -1;
    }

    const int h = t.next[0];
    if (!InTable(h)) {
        return Outcome::Damaged;
    }
    t.next[0] = Wrap16(slot);
    t.link[slot] = 0;
    t.link[h] = Wrap16(slot);
    t.next[slot] = Wrap16(h);
    t.prefix[slot] = Wrap16(code);
    return Outcome::Ok;
}

LzwDecoder::Outcome LzwDecoder::DecodeOne(int code, uint8_t*& out, const uint8_t* out_end,
                                          Cursor& cursor) {
    if (code == kEndCode) {
        return Outcome::End;
    }
    if (!exact_) {
        if (DecodeWellFormed<false, true>(static_cast<unsigned>(code), out, out_end, cursor)) {
            return Outcome::Ok;
        }
        if (static_cast<unsigned>(code - 1) < static_cast<unsigned>(kLastLiteral) ||
            (tables_.freeSlot != -1 ? code < tables_.freeSlot : code != tables_.link[0])) {
            return Outcome::NoRoom;
        }
        // The stream leaves the well-formed shape; from here on every code goes step by step.
        exact_ = true;
        tables_.suffix[0] = 0;
        open_ = static_cast<int>(cursor.open);
    }
    return DecodeExact(code, out, out_end);
}

// The inner loop: two codes from every three input bytes, with no check of the input inside the
// loop. Returns true when the free chain has just been used up. Otherwise it stops at the end of
// the input, after max_codes, or at a code it leaves to DecodeOne (the end code, a code outside
// the well-formed shape, a string that does not fit); if that is the second code of a triple, it
// waits in the bit reader.
template <bool kTableFull>
[[gnu::noinline]] bool LzwDecoder::FastCodes(const uint8_t*& in, const uint8_t* in_end,
                                             uint8_t*& out, const uint8_t* out_end, uint32_t& codes,
                                             uint32_t max_codes, Cursor& cursor) {
    // Each triple is read as four bytes: the loop leaves the last byte to the code-by-code path.
    const auto size = static_cast<size_t>(in_end - in);
    const size_t pairs =
        std::min(size > 0 ? (size - 1) / 3 : 0, static_cast<size_t>(max_codes - codes) / 2);
    const uint8_t* i = in;
    const uint8_t* const stop = in + 3 * pairs;
    uint8_t* o = out;
    // Below this, two of the longest strings always fit with a copy's overrun.
    constexpr ptrdiff_t kPairRoom = 2 * (kMaxStringLength + kCopyOverrun);
    const uint8_t* const roomy = out_end - std::min<ptrdiff_t>(out_end - o, kPairRoom);
    Cursor c = cursor;
    bool tableFilled = false;
    uint32_t extra = 0;  // a first code decoded in a triple not finished
    while (i != stop) {
        if (!kTableFull && tables_.freeSlot == -1) {
            tableFilled = true;
            break;
        }
        uint32_t word;
        std::memcpy(&word, i, sizeof word);
        word = FromBigEndian(word);
        const unsigned first = word >> 20;
        const unsigned second = (word >> 8) & 0xFFF;
        if (__builtin_expect((first == kEndCode) | (second == kEndCode), 0)) {
            break;  // the end of the stream: left to the code-by-code path
        }
        if (__builtin_expect(o < roomy, 1)) {
            if (!DecodeWellFormed<kTableFull, false>(first, o, out_end, c)) {
                break;
            }
            if (!DecodeWellFormed<kTableFull, false>(second, o, out_end, c)) {
                extra = 1;
                break;
            }
        } else {
            if (!DecodeWellFormed<kTableFull, true>(first, o, out_end, c)) {
                break;
            }
            if (!DecodeWellFormed<kTableFull, true>(second, o, out_end, c)) {
                extra = 1;
                break;
            }
        }
        i += 3;
    }
    codes += static_cast<uint32_t>(2 * ((i - in) / 3)) + extra;
    if (extra != 0) {
        bits_ = static_cast<uint32_t>(((i[1] & 0x0F) << 8) | i[2]);
        bitCount_ = kCodeBits;
        i += 3;
    }
    in = i;
    out = o;
    cursor = c;
    return tableFilled;
}

DecodeStep LzwDecoder::Decode(std::span<const uint8_t> input, bool input_ends,
                              std::span<uint8_t> output, uint32_t max_codes) {
    if (final_ != DecodeStatus::NeedInput) {
        return {.status = final_};
    }
    if (output.size() > kPositionLimit) {
        output = output.first(kPositionLimit);
    }
    // Every string written before lies outside this call's output: positions from earlier
    // calls are below written_. Restart the count before it could pass 32 bits in this call.
    if (written_ >= kPositionLimit) {
        where_.fill(0);
        written_ = 1;
    }
    const uint8_t* in = input.data();
    const uint8_t* const in_end = in + input.size();
    uint8_t* out = output.data();
    uint8_t* const out_end = out + output.size();
    Cursor cursor{.open = static_cast<unsigned>(open_),
                  .base = written_,
                  .origin = reinterpret_cast<uintptr_t>(out) - written_};
    uint32_t codes = 0;
    DecodeStatus status = DecodeStatus::NeedInput;
    for (;;) {
        if (bitCount_ == 0 && !exact_) {
            if (tables_.freeSlot == -1 ||
                FastCodes<false>(in, in_end, out, out_end, codes, max_codes, cursor)) {
                if (bitCount_ == 0) {
                    FastCodes<true>(in, in_end, out, out_end, codes, max_codes, cursor);
                }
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
        const Outcome outcome = DecodeOne(code, out, out_end, cursor);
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
    if (!exact_) {
        open_ = static_cast<int>(cursor.open);
    }
    written_ += static_cast<uint32_t>(out - output.data());
    if (status == DecodeStatus::Done || status == DecodeStatus::Truncated ||
        status == DecodeStatus::Damaged) {
        final_ = status;
    }
    return {.consumed = static_cast<size_t>(in - input.data()),
            .produced = static_cast<size_t>(out - output.data()),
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
