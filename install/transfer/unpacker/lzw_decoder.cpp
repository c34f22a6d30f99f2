#include "install/transfer/unpacker/lzw_decoder.h"

#include <cstring>

namespace lzw {

namespace {

constexpr uint32_t kBlockMask = 0xFFF;  // shape_: the entry holding the string before the tail
constexpr int kLengthShift = 12;
constexpr uint32_t kLengthMask = 0xFFF;
constexpr int kFirstShift = 24;

inline int ShapeLength(uint32_t shape) {
    return static_cast<int>((shape >> kLengthShift) & kLengthMask);
}

inline void Store8(uint8_t* at, uint64_t bytes) {
    std::memcpy(at, &bytes, sizeof bytes);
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
    for (int code = kFirstLiteral; code <= kLastLiteral; ++code) {
        const auto byte = static_cast<uint32_t>(code - 1);
        tail_[code] = byte;
        shape_[code] = (1u << kLengthShift) | (byte << kFirstShift);
    }
    previousSlot_ = 0;
    exact_ = false;
    bits_ = 0;
    bitCount_ = 0;
    final_ = DecodeStatus::NeedInput;
}

// A code the fast expansion can handle: a literal or an assigned slot that is not the one being
// recycled for this very code. While every code is of this kind the tables keep their
// well-formed shape (no entry on the reuse list has a child, no chain loops).
inline bool LzwDecoder::IsWellFormedCode(int code) const {
    if (code <= kLastLiteral) {
        return true;
    }
    if (tables_.freeSlot != -1) {
        return code < tables_.freeSlot;
    }
    return code != tables_.link[0];
}

// One code in the well-formed state: the format's steps on the tables, with the string written
// block by block from the entry's tail and block chain. The output has room for its length plus
// 7 bytes.
inline void LzwDecoder::DecodeWellFormed(int code, uint8_t*& out) {
    LzwTables& t = tables_;
    const int slot = t.TakeSlot();
    const uint32_t shape = shape_[code];
    const int length = ShapeLength(shape);
    const uint32_t first = shape >> kFirstShift;

    // The previous code's entry is completed with this string's first byte before any byte of
    // this string is written: the code may name that entry itself.
    const int previous = previousSlot_;
    if (previous != 0) {
        t.suffix[previous] = static_cast<int16_t>(first + 1);
        const int at = (ShapeLength(shape_[previous]) - 1) & 7;
        tail_[previous] |= static_cast<uint64_t>(first) << (8 * at);
    }
    previousSlot_ = slot;

    uint8_t* block = out + ((length - 1) & ~7);
    Store8(block, tail_[code]);
    for (uint32_t e = shape & kBlockMask; e != 0; e = shape_[e] & kBlockMask) {
        block -= 8;
        Store8(block, tail_[e]);
    }
    out += length;

    t.AddChild(code);
    t.Attach(slot, code);
    const auto slotLength = static_cast<uint32_t>(length + 1) << kLengthShift;
    if ((length & 7) != 0) {
        tail_[slot] = tail_[code];
        shape_[slot] = (shape & ~(kLengthMask << kLengthShift)) | slotLength;
    } else {
        tail_[slot] = 0;
        shape_[slot] = static_cast<uint32_t>(code) | slotLength | (first << kFirstShift);
    }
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

    if (previousSlot_ != 0 && literal != 0) {
        t.suffix[previousSlot_] = Wrap16(literal);
    }
    previousSlot_ = slot;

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
        if (IsWellFormedCode(code)) {
            if (out_end - out < ShapeLength(shape_[code]) + 7) {
                return Outcome::NoRoom;
            }
            DecodeWellFormed(code, out);
            return Outcome::Ok;
        }
        exact_ = true;
    }
    return DecodeExact(code, out, out_end);
}

// The inner loop: two codes from every three input bytes, while there is input for a pair, room
// for two of the longest strings and codes left to decode. Returns false when it meets a code it
// leaves to DecodeOne; a second code already read then waits in the bit reader.
bool LzwDecoder::FastPairs(const uint8_t*& in, const uint8_t* in_end, uint8_t*& out,
                           const uint8_t* out_end, uint32_t& codes, uint32_t max_codes) {
    constexpr ptrdiff_t kPairRoom = 2 * static_cast<ptrdiff_t>(kMinOutputSize);
    while (in_end - in >= 3 && out_end - out >= kPairRoom && max_codes - codes >= 2) {
        const int first = (in[0] << 4) | (in[1] >> 4);
        if (first == kEndCode || !IsWellFormedCode(first)) {
            return false;
        }
        DecodeWellFormed(first, out);
        const int second = ((in[1] & 0x0F) << 8) | in[2];
        in += 3;
        ++codes;
        if (second == kEndCode || !IsWellFormedCode(second)) {
            bits_ = static_cast<uint32_t>(second);
            bitCount_ = kCodeBits;
            return false;
        }
        DecodeWellFormed(second, out);
        ++codes;
    }
    return true;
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
            FastPairs(in, in_end, out, out_end, codes, max_codes);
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
