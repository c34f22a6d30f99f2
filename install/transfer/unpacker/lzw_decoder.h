// The decoder of the packed stream: 12-bit LZW codes, most significant bit first, code 0 ends
// the stream, and a full dictionary reuses the entry that has gone longest without being the
// prefix of another (see lzw_tables.h).
//
// LzwDecoder is driven in blocks by its caller: each Decode call takes the input bytes at hand
// and a buffer for the output, decodes as many whole codes as fit, and says how far it got. It
// does no I/O of its own, so the caller decides where bytes come from and go, when to run the
// message pump (Decode can stop after a given number of codes) and when to give up.
//
// The decoder keeps the format's tables (32 KB, the fields of an entry side by side) and, for a
// fast expansion of each code, the length of each entry's string and where in the output it was
// last written (16 KB); it needs no other memory. It is plain C++ on every machine: the common
// step of a well-formed stream takes its choices with masks rather than branches. Its output buffer
// is the caller's: a string written earlier in the same call (or held in the buffer from the
// calls before, see DecodeAfter) is copied from there, any other is spelled out from the code
// table.
//
// A stream that ends before its end code is Truncated. A damaged stream can tie an entry into a
// loop of prefixes (a code that names the very slot recycled for it, for instance); expanding
// such an entry would never end, and the decoder stops with Damaged instead. It is Damaged too
// when its table steps would reach outside the tables. Any other stream, damaged or not, decodes
// to exactly the bytes the format's table steps give (a slot's link field counts as 0 before it
// is first written). The installer reports Truncated and Damaged as error 67 naming the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "install/transfer/unpacker/lzw_tables.h"

namespace lzw {

enum class DecodeStatus {
    NeedInput,   // every whole code of the input is decoded; give more input
    OutputFull,  // the output buffer has no room for the next code's string; empty it
    Paused,      // the number of codes asked for has been decoded
    Done,        // the end code has been read; input after it is not used
    Truncated,   // the input ended before the end code
    Damaged,     // the stream makes an entry that can never be expanded
};

struct DecodeStep {
    size_t consumed = 0;  // input bytes used
    size_t produced = 0;  // output bytes written
    uint32_t codes = 0;   // codes decoded, the end code not counted
    DecodeStatus status = DecodeStatus::NeedInput;
};

class LzwDecoder {
  public:
    // The smallest output buffer Decode can always make progress with: the longest string, with
    // a few bytes to spare.
    static constexpr size_t kMinOutputSize = kMaxStringLength + 8;

    LzwDecoder();
    // Starts a new stream.
    void Reset();

    // Decodes codes from input into output. input_ends says that no byte follows input. Stops
    // at the end code, when the input is used up, when the next string does not fit in output,
    // or after max_codes codes (one call fills at most the first 512 KB of output). Bytes of
    // output beyond produced may have been overwritten. After Done, Truncated or Damaged,
    // further calls return the same status and do nothing.
    DecodeStep Decode(std::span<const uint8_t> input, bool input_ends, std::span<uint8_t> output,
                      uint32_t max_codes = UINT32_MAX);

    // As Decode, writing after the first held bytes of buffer. When those bytes are this
    // decoder's latest output, left unchanged where the calls before wrote it (a caller that
    // gathers the output in one buffer until it is full), strings among them are copied from
    // there rather than spelled out from the code table.
    DecodeStep DecodeAfter(std::span<const uint8_t> input, bool input_ends,
                           std::span<uint8_t> buffer, size_t held, uint32_t max_codes = UINT32_MAX);

    // The dictionary as the format defines it, for inspection. A suffix is kept as the byte it
    // adds, so one never written (0) shows as 256, which adds the same byte 0xFF.
    LzwTables Tables() const;

  private:
    // One entry of both tables: the code table's prefix and suffix, the link table's next and
    // link, with the meanings lzw_tables.h gives them.
    struct Entry {
        int16_t prefix;
        uint8_t byte;  // the byte the entry adds: its suffix minus one
        uint8_t unused;
        int16_t next;
        int16_t link;
    };
    // Sets an entry's next and link with one store of both, side by side.
    static void SetListFields(Entry& entry, int16_t next, int16_t link) {
        static_assert(offsetof(Entry, link) == offsetof(Entry, next) + sizeof(int16_t));
        const int16_t fields[2] = {next, link};
        std::memcpy(reinterpret_cast<unsigned char*>(&entry) + offsetof(Entry, next), fields,
                    sizeof fields);
    }
    enum class Outcome { Ok, End, NoRoom, Damaged };
    // Where the decoder stands inside one Decode call's output, in output positions (the
    // running count written_): position p is at origin + p, the next byte goes to pos, and the
    // output ends before end.
    struct Cursor {
        uint8_t* origin;
        size_t pos;
        size_t end;
    };

    template <bool kTableFull>
    void FastCodes(const uint8_t*& in, const uint8_t* in_end, uint32_t& codes, uint32_t max_codes,
                   Cursor& cursor);
    template <bool kTableFull, bool kCheckRoom>
    bool DecodeWellFormed(size_t code, uint8_t* origin, size_t& pos, size_t end, size_t& open,
                          int& free_slot);
    Outcome DecodeOne(int code, Cursor& cursor);
    Outcome DecodeExact(int code, uint8_t*& out, const uint8_t* out_end);

    // The format's tables, and beside them, for a fast expansion of each code kept while the
    // state is well formed, each entry's spot: the output position where its string was last
    // written (in the running count written_) above its length in the low 12 bits. A string
    // written in the output at hand is copied from there; one whose spot has lost its position
    // (position 0) is spelled out from the code table.
    struct Dictionary {
        // Entry c of the tables is cells[c + 1]; cells[0] is spare, written where a step has
        // nothing to change.
        std::array<Entry, kTableSize + 1> cells;
        std::array<uint32_t, kTableSize> spots;
    };
    Dictionary dict_;
    Entry* Entries() { return dict_.cells.data() + 1; }
    const Entry* Entries() const { return dict_.cells.data() + 1; }
    int freeSlot_ = kFirstSlot;  // head of the free chain, -1 once it is used up
    size_t open_ = 0;            // the entry made for the previous code, whose suffix is still open
    uint32_t written_ = 1;       // output bytes counted so far (from 1, restarted now and then)
    // No spot holds a position below this one (shifted as in a spot): strings written before the
    // output at hand have lost theirs.
    uint32_t validFrom_ = 0;
    // Where the output of the latest calls, written end to end, begins and ends.
    const uint8_t* runStart_ = nullptr;
    const uint8_t* runEnd_ = nullptr;
    bool exact_ = false;  // the state has left the well-formed shape; decode step by step
    uint32_t bits_ = 0;   // bits read ahead, the newest at the bottom
    int bitCount_ = 0;
    DecodeStatus final_ = DecodeStatus::NeedInput;  // Done, Truncated or Damaged once reached
};

// Decodes a whole stream held in memory, appending its bytes to output.
DecodeStatus DecodeAll(std::span<const uint8_t> stream, std::vector<uint8_t>& output);

}  // namespace lzw
