#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "install/transfer/unpacker/lzw_decoder.h"
#include "tests/install_unpacker/reference_decoder.h"
#include "tools/instpack/lzw_encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Repeated(size_t size, uint8_t byte) {
    return Bytes(size, byte);
}

Bytes Pattern(size_t size) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) {
        out[i] = static_cast<uint8_t>("abcabcabd"[i % 9] + (i / 5000) % 3);
    }
    return out;
}

Bytes Random(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out) {
        b = static_cast<uint8_t>(rng());
    }
    return out;
}

// Text-like data with a vocabulary that drifts, so old entries go out of use and are reused.
Bytes Drifting(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out;
    out.reserve(size);
    int era = 0;
    while (out.size() < size) {
        if (rng() % 20000 == 0) {
            ++era;
        }
        const unsigned word = rng() % 400;
        std::string w = "w";
        w += std::to_string(word * 7919 + era * 104729);
        w += rng() % 9 ? ' ' : '\n';
        out.insert(out.end(), w.begin(), w.end());
        if (rng() % 50 == 0) {
            for (int i = rng() % 40; i > 0; --i) {
                out.push_back(static_cast<uint8_t>(rng()));
            }
        }
    }
    out.resize(size);
    return out;
}

struct RoundTrip {
    const char* name;
    Bytes data;
    bool checkReference;  // the reference decoder is slow on long inputs
};

TEST(PackerRoundTrip, UnpackerGivesBackEveryInput) {
    const std::vector<RoundTrip> cases = {
        {"empty", {}, true},
        {"one byte", {0x41}, true},
        {"byte 0", {0x00}, true},
        {"byte 255", {0xFF}, true},
        {"two bytes", {0x00, 0xFF}, true},
        {"AAA", {0x41, 0x41, 0x41}, true},
        {"all byte values",
         [] {
             Bytes b;
             for (int i = 0; i < 256; ++i) {
                 b.push_back(static_cast<uint8_t>(i));
             }
             return b;
         }(),
         true},
        // One long run: the dictionary becomes a single chain whose only childless entry is
        // the newest one, the case where the packer must not send the slot being recycled.
        {"8 MB of one byte", Repeated(8 << 20, 0x20), false},
        {"repetitive 300 KB", Pattern(300000), true},
        {"random 64 KB", Random(65536, 1), true},
        {"random 1 MB", Random(1 << 20, 2), false},
        {"drifting text 400 KB", Drifting(400000, 3), true},
        {"drifting text 5 MB", Drifting(5 << 20, 4), false},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes stream = instpack::PackStream(c.data);
        Bytes out;
        ASSERT_EQ(lzw::DecodeAll(stream, out), lzw::DecodeStatus::Done);
        EXPECT_TRUE(out == c.data) << out.size() << " bytes back of " << c.data.size();
        if (c.checkReference) {
            const reference::Result r = reference::Decode(stream);
            ASSERT_EQ(r.status, lzw::DecodeStatus::Done);
            EXPECT_TRUE(r.bytes == c.data);
        }
    }
}

TEST(PackerRoundTrip, KnownStreams) {
    EXPECT_EQ(instpack::PackStream({}), (Bytes{0x00, 0x00}));
    // 'A' = code 66, then "AA" = slot 257, then the end code.
    EXPECT_EQ(instpack::PackStream(Bytes{0x41, 0x41, 0x41}), (Bytes{0x04, 0x21, 0x01, 0x00, 0x00}));
}

TEST(PackerRoundTrip, LongInputsReuseSlotsManyTimes) {
    // Every code after the 3,839th takes its slot by reuse; these inputs make many times more.
    // One run of 8 MB needs few codes (its strings grow to 3,840 bytes) but still reuses.
    const std::pair<Bytes, size_t> cases[] = {{Drifting(3 << 20, 9), 10 * 3839},
                                              {Random(1 << 20, 5), 10 * 3839},
                                              {Repeated(8 << 20, 0), 3839}};
    for (const auto& [data, minCodes] : cases) {
        const Bytes stream = instpack::PackStream(data);
        EXPECT_GT(stream.size() * 8 / 12, minCodes);
        Bytes out;
        ASSERT_EQ(lzw::DecodeAll(stream, out), lzw::DecodeStatus::Done);
        EXPECT_TRUE(out == data);
    }
}

}  // namespace
