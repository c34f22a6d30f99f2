#include "install/transfer/unpacker/lzw_decoder.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>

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
// Positions start at 1: a spot below this one holds no position, its string is spelled out.
constexpr uint32_t kFirstPositionSpot = uint32_t{1} << kLengthBits;
// The byte of a suffix never written: the format's 0, which adds the byte 0xFF as 256 does.
constexpr uint8_t kUnwrittenByte = 0xFF;
// The end code's spot: a length above any string's, so that the end code goes the way of the
// long strings, where it is looked for.
constexpr uint32_t kEndSpot = kLengthMask;

// A string of up to this many bytes is copied as one block; a copy may store up to
// kCopyOverrun bytes past the string's end.
constexpr uint32_t kBlock = 16;
constexpr ptrdiff_t kCopyOverrun = kBlock - 1;
// The inner loop takes eight codes from every twelve bytes, read as two 8-byte words, the
// second six bytes after the first (four codes from each).
constexpr int kGroupCodes = 8;
constexpr size_t kHalfBytes = 6;
constexpr size_t kGroupBytes = 2 * kHalfBytes;
constexpr size_t kGroupRead = kHalfBytes + 8;
// Room for a group of short strings, each with a copy's overrun.
constexpr ptrdiff_t kGroupRoom = kGroupCodes * (kBlock + kCopyOverrun);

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

// All ones (-1) when value is below 0, else 0.
inline ptrdiff_t SignMask(ptrdiff_t value) {
    return value >> std::numeric_limits<ptrdiff_t>::digits;
}

}  // namespace

LzwDecoder::LzwDecoder() {
    Reset();
}

void LzwDecoder::Reset() {
    dict_.cells.fill(Entry{.prefix = 0, .byte = kUnwrittenByte, .unused = 0, .next = 0, .link = 0});
    dict_.spots.fill(0);
    for (int code = kFirstLiteral; code <= kLastLiteral; ++code) {
        Entries()[code].link = -1;
        dict_.spots[code] = 1;
    }
    for (int slot = kFirstSlot; slot < kLastSlot; ++slot) {
        Entries()[slot].next = static_cast<int16_t>(slot + 1);
    }
    Entries()[kLastSlot].next = -1;
    dict_.spots[kEndCode] = kEndSpot;
    freeSlot_ = kFirstSlot;
    written_ = 1;  // no string has been written at position 0 or later in this call
    validFrom_ = kFirstPositionSpot;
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
        t.prefix[i] = Entries()[i].prefix;
        t.suffix[i] = static_cast<int16_t>(Entries()[i].byte + 1);
        t.next[i] = Entries()[i].next;
        t.link[i] = Entries()[i].link;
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
// tables are the format's own. The string is copied from where it was last written in the
// output at hand, or else spelled out backwards from the code table. kTableFull: the free chain
// is used up.
template <bool kTableFull, bool kCheckRoom>
[[gnu::always_inline]] inline bool LzwDecoder::DecodeWellFormed(size_t code, uint8_t* origin,
                                                                size_t& pos, size_t end,
                                                                size_t& open, int& free_slot) {
    Dictionary& d = dict_;
    Entry* const e = d.cells.data() + 1;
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
    const uint32_t spot = d.spots[code];
    const uint32_t length = spot & kLengthMask;
    bool spell = spot < kFirstPositionSpot;  // not written in the output at hand
    if (kCheckRoom) {
        const ptrdiff_t room = static_cast<ptrdiff_t>(end) - static_cast<ptrdiff_t>(pos);
        if (code == kEndCode || room < static_cast<ptrdiff_t>(length)) {
            return false;
        }
        if (room < static_cast<ptrdiff_t>(length) + kCopyOverrun) {
            spell = true;  // no room for a copy's overrun
        }
    } else if (__builtin_expect(length > kBlock, 0)) {
        // The room of a group counts short strings only: a long one needs its own room and
        // that of the short strings that may follow it in the group.
        if (code == kEndCode || static_cast<ptrdiff_t>(end) - static_cast<ptrdiff_t>(pos) <
                                    static_cast<ptrdiff_t>(length) + kGroupRoom) {
            return false;
        }
    }

    // The string, and the previous code's entry completed with its first byte. (Before the
    // first code the open entry is 0, whose suffix is never read.) A code that names the open
    // entry ends with that same first byte: the copy reads it from the first byte written.
    uint8_t* const o = origin + pos;
    const uint32_t now = static_cast<uint32_t>(pos) << kLengthBits;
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
            d.spots[x] = now | (i + 1);
            x = Index(e[x].prefix);
        }
        first = static_cast<uint8_t>(x - 1);
        o[0] = first;
        d.spots[x] = now | 1;
        if (code == open) {
            o[length - 1] = first;
        }
    }
    e[open].byte = first;
    d.spots[slot] = now + length + 1;
    pos += length;

    // Take the slot: the next free one, or the oldest on the reuse list, whose old prefix loses
    // a child and joins the newest end when that was its last. Whether it joins follows the
    // data, so a branch would often guess wrong: the writes that put it at the newest end are
    // made either way, to the spare cell e[-1] when it does not join (an index ORed with a mask
    // of all ones). The count of a prefix is below 0 while it has a child.
    if (kTableFull) {
        const size_t newer = Index(e[slot].link);
        e[0].link = static_cast<int16_t>(newer);
        e[newer].next = 0;
        const size_t p = Index(e[slot].prefix);
        const ptrdiff_t children = static_cast<ptrdiff_t>(e[p].link) + 1;
        e[p].link = static_cast<int16_t>(children);
        const size_t h = Index(e[0].next);
        const ptrdiff_t keeps = SignMask(children);
        e[0 | keeps].next = static_cast<int16_t>(p);
        e[static_cast<ptrdiff_t>(p) | keeps].next = static_cast<int16_t>(h);
        e[static_cast<ptrdiff_t>(h) | keeps].link = static_cast<int16_t>(p);
    } else if (kCheckRoom) {
        free_slot = e[slot].next;
    } else {
        free_slot = static_cast<int>(slot) + 1;  // the callers keep off the last free slot
    }

    // The code gains a child. A childless code (link 0 or more) leaves the reuse list: its
    // neighbours a, towards the oldest end, and v, towards the newest, are linked to each other,
    // and its link becomes -1. One that has children (link below 0) counts one more, and the
    // unlinking writes go to the spare cell.
    const ptrdiff_t v = e[code].link;
    const size_t a = Index(e[code].next);
    const ptrdiff_t has = SignMask(v);
    e[static_cast<ptrdiff_t>(a) | has].link = static_cast<int16_t>(v);
    e[v | has].next = static_cast<int16_t>(a);
    e[code].link = static_cast<int16_t>((v & has) - 1);

    // The new entry extends the code and is newest on the reuse list.
    const size_t h = Index(e[0].next);
    e[0].next = static_cast<int16_t>(slot);
    e[h].link = static_cast<int16_t>(slot);
    SetListFields(e[slot], static_cast<int16_t>(h), 0);
    e[slot].prefix = static_cast<int16_t>(code);
    open = slot;
    return true;
}

// One code by the format's steps exactly, with every table index checked: used once the stream
// has left the well-formed shape. An index outside the tables or a prefix chain that loops makes
// the stream Damaged. Nothing changes when the string does not fit.
LzwDecoder::Outcome LzwDecoder::DecodeExact(int code, uint8_t*& out, const uint8_t* out_end) {
    Entry* const e = Entries();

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
    open_ = static_cast<size_t>(slot);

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
        if (freeSlot_ != -1 ? DecodeWellFormed<false, true>(c, cursor.origin, cursor.pos,
                                                            cursor.end, open_, freeSlot_)
                            : DecodeWellFormed<true, true>(c, cursor.origin, cursor.pos, cursor.end,
                                                           open_, freeSlot_)) {
            return Outcome::Ok;
        }
        if (static_cast<unsigned>(code - 1) < static_cast<unsigned>(kLastLiteral) ||
            (freeSlot_ != -1 ? code < freeSlot_ : code != Entries()[0].link)) {
            return Outcome::NoRoom;
        }
        // The stream leaves the well-formed shape; from here on every code goes step by step.
        exact_ = true;
    }
    uint8_t* out = cursor.origin + cursor.pos;
    const Outcome outcome = DecodeExact(code, out, cursor.origin + cursor.end);
    cursor.pos = static_cast<size_t>(out - cursor.origin);
    return outcome;
}

// The inner loop: eight codes from every twelve input bytes, with no check of the input inside
// the loop. It stops at the end of the input, after max_codes, when the output has no room for a
// group of short strings, before the last free slot, or at a code it leaves to DecodeOne (the
// end code, a code outside the well-formed shape, a long string that does not fit); the bits of
// a code begun in the last byte used wait in the bit reader.
template <bool kTableFull>
[[gnu::noinline]] void LzwDecoder::FastCodes(const uint8_t*& in, const uint8_t* in_end,
                                             uint32_t& codes, uint32_t max_codes, Cursor& cursor) {
    const auto size = static_cast<size_t>(in_end - in);
    const size_t groups = std::min(size >= kGroupRead ? (size - kGroupRead) / kGroupBytes + 1 : 0,
                                   static_cast<size_t>(max_codes - codes) / kGroupCodes);
    if (groups == 0 || cursor.end - cursor.pos < kGroupRoom) {
        return;
    }
    const uint8_t* i = in;
    const uint8_t* const stop = in + kGroupBytes * groups;
    uint8_t* const origin = cursor.origin;
    const size_t end = cursor.end;
    const size_t roomy = end - kGroupRoom;
    size_t pos = cursor.pos;
    size_t open = open_;
    int freeSlot = freeSlot_;
    unsigned done = 0;  // codes decoded in the group where the loop stopped
    while (i != stop && pos <= roomy) {
        if (!kTableFull && freeSlot > kLastSlot - kGroupCodes) {
            break;
        }
        const uint64_t words[2] = {ReadBigEndian64(i), ReadBigEndian64(i + kHalfBytes)};
        bool whole = true;
#pragma GCC unroll 8
        for (unsigned k = 0; k < kGroupCodes; ++k) {
            const size_t code = (words[k / 4] >> (52 - 12 * (k % 4))) & 0xFFF;
            if (!DecodeWellFormed<kTableFull, false>(code, origin, pos, end, open, freeSlot)) {
                done = k;
                whole = false;
                break;
            }
        }
        if (!whole) {
            break;
        }
        i += kGroupBytes;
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
        validFrom_ = kFirstPositionSpot;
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
    // Strings last written before them are spelled out: their spots lose their positions.
    const uint32_t base = (written_ - kept) << kLengthBits;
    if (base > validFrom_) {
        for (uint32_t& spot : dict_.spots) {
            spot = spot < base ? spot & kLengthMask : spot;
        }
        validFrom_ = base;
    }
    Cursor cursor{.origin = reinterpret_cast<uint8_t*>(start - written_),
                  .pos = written_,
                  .end = written_ + static_cast<uint32_t>(output.size())};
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
    const auto produced = static_cast<uint32_t>(cursor.pos - written_);
    written_ = static_cast<uint32_t>(cursor.pos);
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
