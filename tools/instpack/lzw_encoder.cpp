#include "tools/instpack/lzw_encoder.h"

#include "install/transfer/unpacker/lzw_tables.h"

namespace instpack {

namespace {

// Writes 12-bit codes most significant bit first, with no gaps.
class CodeWriter {
  public:
    explicit CodeWriter(std::vector<uint8_t>& out) : out_(out) {}

    void Put(int code) {
        bits_ = (bits_ << lzw::kCodeBits) | static_cast<uint32_t>(code);
        count_ += lzw::kCodeBits;
        while (count_ >= 8) {
            count_ -= 8;
            out_.push_back(static_cast<uint8_t>(bits_ >> count_));
        }
    }

    // Pads the last byte with zero bits.
    void Finish() {
        if (count_ > 0) {
            out_.push_back(static_cast<uint8_t>(bits_ << (8 - count_)));
            count_ = 0;
        }
    }

  private:
    std::vector<uint8_t>& out_;
    uint32_t bits_ = 0;
    int count_ = 0;
};

}  // namespace

std::vector<uint8_t> PackStream(std::span<const uint8_t> data) {
    std::vector<uint8_t> out;
    out.reserve(data.size() / 2 + 16);
    CodeWriter writer(out);
    lzw::LzwTables tables;
    tables.Reset();
    // child[code << 8 | byte]: the slot whose string is code's string followed by byte, 0 if none.
    std::vector<uint16_t> child(static_cast<size_t>(lzw::kTableSize) << 8, 0);
    auto key = [](int code, int byte) {
        return static_cast<size_t>(code) << 8 | static_cast<size_t>(byte);
    };

    size_t pos = 0;
    const size_t size = data.size();
    while (pos < size) {
        int code = data[pos] + lzw::kFirstLiteral;
        size_t length = 1;
        while (pos + length < size) {
            const int longer = child[key(code, data[pos + length])];
            if (longer == 0) {
                break;
            }
            code = longer;
            ++length;
        }
        // The slot about to be recycled cannot be sent for itself: it would become its own
        // prefix. Its prefix is sent instead and the same entry is made again from the last byte.
        if (tables.freeSlot == -1 && code == tables.link[0]) {
            code = tables.prefix[code];
            --length;
        }
        writer.Put(code);
        pos += length;

        const bool reused = tables.freeSlot == -1;
        const int slot = tables.TakeSlot();
        if (reused) {
            const int oldPrefix = tables.prefix[slot];
            const int oldSuffix = tables.suffix[slot];
            if (oldSuffix != 0 && child[key(oldPrefix, oldSuffix - 1)] == slot) {
                child[key(oldPrefix, oldSuffix - 1)] = 0;
            }
        }
        tables.AddChild(code);
        tables.Attach(slot, code);
        if (pos < size) {
            const int next = data[pos];
            tables.suffix[slot] = static_cast<int16_t>(next + lzw::kFirstLiteral);
            child[key(code, next)] = static_cast<uint16_t>(slot);
        } else {
            tables.suffix[slot] = 0;
        }
    }
    writer.Put(lzw::kEndCode);
    writer.Finish();
    return out;
}

}  // namespace instpack
