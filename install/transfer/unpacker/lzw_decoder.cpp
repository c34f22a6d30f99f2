#include "install/transfer/unpacker/lzw_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lzw {

namespace {

constexpr uint32_t kBlockMask = 0xFFF;  // shape_: the entry holding the string before the tail
constexpr int kLengthShift = 12;
constexpr uint32_t kLengthMask = 0xFFF;
constexpr int kFirstShift = 24;

inline void Store8(uint8_t* at, uint64_t bytes) {
    std::memcpy(at, &bytes, sizeof bytes);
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

}  // namespace

LzwDecoder::LzwDecoder() {
    Reset();
}

void LzwDecoder::Reset() {
    tables_.Reset();
    tail_.fill(0);
    shape_.fill(0);
    // Tails hold string bytes in memory order (they are stored to the output as they are).
    for (int code = kFirstLiteral; code <= kLastLiteral; ++code) {
        const auto byte = static_cast<uint8_t>(code - 1);
        std::memcpy(&tail_[code], &byte, 1);
        shape_[code] = (1u << kLengthShift) | (uint32_t{byte} << kFirstShift);
    }
    open_ = OpenEntry{};
    exact_ = false;
    bits_ = 0;
    bitCount_ = 0;
    final_ = DecodeStatus::NeedInput;
}

// One code while the tables keep their well-formed shape: no entry on the reuse list has a child
// and no chain loops. That holds while every code is a literal or an assigned slot other than the
// one being recycled for this very code; for any other code, or (kCheckRoom) when its string does
// not fit in the output with the 7 bytes a block write may run over, nothing is changed and false
// returned. The steps on the tables are the format's own; the string is written block by block
// from the entry's tail and block chain. kTableFull: the free chain is known to be used up.
template <bool kTableFull, bool kCheckRoom>
[[gnu::always_inline]] inline bool LzwDecoder::DecodeWellFormed(unsigned code, uint8_t*& out,
                                                                const uint8_t* out_end,
                                                                OpenEntry& open) {
    LzwTables& t = tables_;
    // Indices are kept unsigned: table values read as such need no widening.
    auto index = [](int16_t value) { return static_cast<unsigned>(static_cast<uint16_t>(value)); };
    const bool full = kTableFull || t.freeSlot == -1;
    unsigned slot;
    if (full) {
        slot = index(t.link[0]);
        if (code == slot) {  // the callers have ruled out the end code
            return false;
        }
    } else {
        slot = index(t.freeSlot);
        if (code - 1 >= slot - 1) {
            return false;
        }
    }
    const uint32_t shape = shape_[code];
    const uint32_t length = (shape >> kLengthShift) & kLengthMask;
    if (kCheckRoom && out_end - out < static_cast<ptrdiff_t>(length) + 7) {
        return false;
    }

    // Take the slot: the next free one, or the oldest on the reuse list, whose old prefix loses
    // a child and joins the newest end when that was its last. Whether it joins follows the
    // data, so a branch would often guess wrong: when it does not, the same writes go to the
    // slot itself, which nothing refers to any more and Attach below writes over.
    if (full) {
        const unsigned newer = index(t.link[slot]);
        t.link[0] = static_cast<int16_t>(newer);
        t.next[newer] = 0;
        const unsigned p = index(t.prefix[slot]);
        const int children = t.link[p] + 1;
        t.link[p] = static_cast<int16_t>(children);
        const unsigned stays =
            0u - static_cast<unsigned>(children != 0);  // all ones if not joining
        const unsigned h = index(t.next[0]);
        t.next[p ^ ((p ^ slot) & stays)] = static_cast<int16_t>(h);
        t.next[slot & stays] = static_cast<int16_t>(p);
        t.link[h ^ ((h ^ slot) & stays)] = static_cast<int16_t>(p);
    } else {
        t.freeSlot = t.next[slot];
    }

    // The previous code's entry is completed with this string's first byte before any byte of
    // this string is written: the code may name that entry itself. (Before the first code the
    // open entry is 0, whose suffix and tail are never read.)
    const uint32_t first = shape >> kFirstShift;
    t.suffix[open.slot] = static_cast<int16_t>(first + 1);
    reinterpret_cast<uint8_t*>(tail_.data())[open.tailByte] = static_cast<uint8_t>(first);

    const uint64_t tail = tail_[code];
    uint8_t* block = out + ((length - 1) & ~7u);
    Store8(block, tail);
    for (uint32_t e = shape & kBlockMask; e != 0; e = shape_[e] & kBlockMask) {
        block -= 8;
        Store8(block, tail_[e]);
    }
    out += length;

    // The code gains a child (AddChild): a childless code leaves the reuse list. For a code that
    // has children already, the unlinking writes go to the slot, as above.
    const int v = t.link[code];
    const unsigned hasChildren = static_cast<unsigned>(v >> 31);  // all ones when v < 0
    const unsigned a = index(t.next[code]);
    const unsigned b = index(static_cast<int16_t>(v));
    t.link[a ^ ((a ^ slot) & hasChildren)] = static_cast<int16_t>(v);
    t.next[b ^ ((b ^ slot) & hasChildren)] = static_cast<int16_t>(a);
    t.link[code] = static_cast<int16_t>((v - 1) | static_cast<int>(~hasChildren));

    // The new entry extends the code and is newest on the reuse list. Its string is the code's
    // plus one byte: the same tail block with one more byte, or, when that block is full, a new
    // block behind the code's string.
    t.Attach(static_cast<int>(slot), static_cast<int>(code));
    const uint32_t used = length & 7;
    const uint32_t longer = shape + (1u << kLengthShift);
    shape_[slot] = used != 0 ? longer : ((longer & ~kBlockMask) | code);
    tail_[slot] = used != 0 ? tail : 0;
    open.tailByte = 8 * slot + used;
    open.slot = static_cast<int>(slot);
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

    if (open_.slot != 0 && literal != 0) {
        t.suffix[open_.slot] = Wrap16(literal);
    }
    open_.slot = slot;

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

LzwDecoder::Outcome LzwDecoder::DecodeOne(int code, uint8_t*& out, const uint8_t* out_end) {
    if (code == kEndCode) {
        return Outcome::End;
    }
    if (!exact_) {
        if (DecodeWellFormed<false, true>(static_cast<unsigned>(code), out, out_end, open_)) {
            return Outcome::Ok;
        }
        if (static_cast<unsigned>(code - 1) < static_cast<unsigned>(kLastLiteral) ||
            (tables_.freeSlot != -1 ? code < tables_.freeSlot : code != tables_.link[0])) {
            return Outcome::NoRoom;
        }
        // The stream leaves the well-formed shape; from here on every code goes step by step.
        exact_ = true;
        tables_.suffix[0] = 0;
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
                                             uint32_t max_codes) {
    // Each triple is read as four bytes: the loop leaves the last byte to the code-by-code path.
    const auto size = static_cast<size_t>(in_end - in);
    const size_t pairs =
        std::min(size > 0 ? (size - 1) / 3 : 0, static_cast<size_t>(max_codes - codes) / 2);
    const uint8_t* i = in;
    const uint8_t* const stop = in + 3 * pairs;
    uint8_t* o = out;
    // Below this, two of the longest strings always fit.
    const uint8_t* const roomy =
        out_end - std::min<ptrdiff_t>(out_end - o, 2 * static_cast<ptrdiff_t>(kMinOutputSize));
    OpenEntry open = open_;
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
        if ((first == kEndCode) | (second == kEndCode)) {
            break;  // the end of the stream: left to the code-by-code path
        }
        if (o < roomy) {
            if (!DecodeWellFormed<kTableFull, false>(first, o, out_end, open)) {
                break;
            }
            if (!DecodeWellFormed<kTableFull, false>(second, o, out_end, open)) {
                extra = 1;
                break;
            }
        } else {
            if (!DecodeWellFormed<kTableFull, true>(first, o, out_end, open)) {
                break;
            }
            if (!DecodeWellFormed<kTableFull, true>(second, o, out_end, open)) {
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
    open_ = open;
    return tableFilled;
}

DecodeStep LzwDecoder::Decode(std::span<const uint8_t> input, bool input_ends,
                              std::span<uint8_t> output, uint32_t max_codes) {
    if (final_ != DecodeStatus::NeedInput) {
        return {.status = final_};
    }
    const uint8_t* in = input.data();
    const uint8_t* const in_end = in + input.size();
    uint8_t* out = output.data();
    uint8_t* const out_end = out + output.size();
    uint32_t codes = 0;
    DecodeStatus status = DecodeStatus::NeedInput;
    for (;;) {
        if (bitCount_ == 0 && !exact_) {
            if (tables_.freeSlot == -1 ||
                FastCodes<false>(in, in_end, out, out_end, codes, max_codes)) {
                if (bitCount_ == 0) {
                    FastCodes<true>(in, in_end, out, out_end, codes, max_codes);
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
        const Outcome outcome = DecodeOne(code, out, out_end);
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
