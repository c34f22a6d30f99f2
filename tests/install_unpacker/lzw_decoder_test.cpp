#include "install/transfer/unpacker/lzw_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/install_unpacker/reference_decoder.h"
#include "tools/instpack/lzw_encoder.h"

namespace {

using lzw::DecodeStatus;
using Bytes = std::vector<uint8_t>;

// 12-bit codes, most significant bit first, the last byte padded with zero bits.
Bytes CodeBytes(const std::vector<int>& codes) {
    Bytes out;
    uint32_t bits = 0;
    int count = 0;
    for (int code : codes) {
        bits = (bits << 12) | static_cast<uint32_t>(code);
        count += 12;
        while (count >= 8) {
            count -= 8;
            out.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    if (count > 0) {
        out.push_back(static_cast<uint8_t>(bits << (8 - count)));
    }
    return out;
}

Bytes Text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

struct Decoded {
    DecodeStatus status;
    Bytes bytes;
};

Decoded DecodeWhole(const Bytes& stream) {
    Decoded d;
    d.status = lzw::DecodeAll(stream, d.bytes);
    return d;
}

// Feeds the stream in pieces of in_piece bytes into an output buffer of out_size bytes, pausing
// every max_codes codes, as a driver reading a file block by block does. gather: the output
// gathers in the buffer until it is full (DecodeAfter), else each call's output is taken away
// at once.
Decoded DecodeInPieces(const Bytes& stream, size_t in_piece, size_t out_size, uint32_t max_codes,
                       bool gather = false) {
    lzw::LzwDecoder decoder;
    Decoded d;
    Bytes buffer(out_size);
    size_t held = 0;
    size_t at = 0;
    for (;;) {
        const size_t piece = std::min(in_piece, stream.size() - at);
        const bool ends = at + piece == stream.size();
        const std::span<const uint8_t> input = std::span<const uint8_t>(stream).subspan(at, piece);
        const lzw::DecodeStep step = gather
                                         ? decoder.DecodeAfter(input, ends, buffer, held, max_codes)
                                         : decoder.Decode(input, ends, buffer, max_codes);
        EXPECT_LE(step.codes, max_codes);
        at += step.consumed;
        held += step.produced;
        const bool more =
            step.status == DecodeStatus::NeedInput || step.status == DecodeStatus::Paused;
        if (!gather || !more) {
            d.bytes.insert(d.bytes.end(), buffer.begin(),
                           buffer.begin() + static_cast<ptrdiff_t>(held));
            held = 0;
        }
        if (step.status == DecodeStatus::NeedInput) {
            EXPECT_FALSE(ends);
            EXPECT_EQ(step.consumed, piece);
            continue;
        }
        if (step.status == DecodeStatus::OutputFull || step.status == DecodeStatus::Paused) {
            continue;
        }
        d.status = step.status;
        return d;
    }
}

void ExpectSameAsReference(const Bytes& stream) {
    const reference::Result expected = reference::Decode(stream);
    const Decoded got = DecodeWhole(stream);
    ASSERT_EQ(got.status, expected.status);
    if (expected.status == DecodeStatus::Done) {
        ASSERT_EQ(got.bytes, expected.bytes);
    }
}

// Literal codes that make every slot from 257 up without giving any slot a child.
std::vector<int> FillingLiterals(int count) {
    std::vector<int> codes;
    for (int i = 0; i < count; ++i) {
        codes.push_back(1 + (i * 7) % 256);
    }
    return codes;
}

// Decodes the codes and returns the decoder, stopped after the last of them.
std::unique_ptr<lzw::LzwDecoder> DecoderAfter(const std::vector<int>& codes) {
    auto decoder = std::make_unique<lzw::LzwDecoder>();
    const Bytes stream = CodeBytes(codes);
    Bytes buffer(lzw::LzwDecoder::kMinOutputSize * 4);
    size_t at = 0;
    uint32_t left = static_cast<uint32_t>(codes.size());
    while (left > 0) {
        const lzw::DecodeStep step =
            decoder->Decode(std::span<const uint8_t>(stream).subspan(at), false, buffer, left);
        at += step.consumed;
        left -= step.codes;
        EXPECT_NE(step.status, DecodeStatus::Damaged);
        if (step.status == DecodeStatus::NeedInput) {
            break;
        }
    }
    EXPECT_EQ(left, 0u);
    return decoder;
}

struct EdgeCase {
    const char* name;
    Bytes stream;
    DecodeStatus status;
    Bytes output;
};

TEST(LzwDecoder, EdgeStreams) {
    const std::vector<EdgeCase> cases = {
        {"end code alone", {0x00, 0x00}, DecodeStatus::Done, {}},
        {"66 257 0: a code naming the entry still open",
         {0x04, 0x21, 0x01, 0x00, 0x00},
         DecodeStatus::Done,
         Text("AAA")},
        {"literals", CodeBytes({'H' + 1, 'i' + 1, 0}), DecodeStatus::Done, Text("Hi")},
        {"bytes after the end code are not used", {0x00, 0x00, 0x12, 0x34}, DecodeStatus::Done, {}},
        {"byte 0 and byte 255", CodeBytes({1, 256, 0}), DecodeStatus::Done, {0x00, 0xFF}},
        {"chained entries", CodeBytes({'a' + 1, 'b' + 1, 257, 259, 0}), DecodeStatus::Done,
         Text("abababa")},
        {"empty input", {}, DecodeStatus::Truncated, {}},
        {"one byte", {0x00}, DecodeStatus::Truncated, {}},
        {"no end code", {0x04, 0x20}, DecodeStatus::Truncated, {}},
        {"end code cut short", {0x04, 0x21, 0x01, 0x00}, DecodeStatus::Truncated, {}},
        // A damaged stream: 257 names the slot taken for it, which holds nothing yet.
        {"code naming its own fresh slot", CodeBytes({257, 0}), DecodeStatus::Done, {0xFF}},
        // ... and has become its own prefix, so expanding it again cannot end.
        {"entry that is its own prefix", CodeBytes({257, 257, 0}), DecodeStatus::Damaged, {}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded got = DecodeWhole(c.stream);
        EXPECT_EQ(got.status, c.status);
        if (c.status == DecodeStatus::Done) {
            EXPECT_EQ(got.bytes, c.output);
        }
        const reference::Result expected = reference::Decode(c.stream);
        EXPECT_EQ(expected.status, c.status);
        if (c.status == DecodeStatus::Done) {
            EXPECT_EQ(expected.bytes, c.output);
        }
    }
}

TEST(LzwDecoder, FirstCodesTakeSlotsInOrderAndThe3840thReusesTheOldest) {
    std::vector<int> codes = FillingLiterals(3839);
    auto decoder = DecoderAfter(codes);
    const lzw::LzwTables& t = decoder->Tables();
    EXPECT_EQ(t.freeSlot, -1);
    EXPECT_EQ(t.prefix[257], codes[0]);
    EXPECT_EQ(t.prefix[4095], codes[3838]);
    EXPECT_EQ(t.link[0], 257);   // oldest
    EXPECT_EQ(t.next[0], 4095);  // newest

    codes.push_back('z' + 1);
    decoder = DecoderAfter(codes);
    EXPECT_EQ(decoder->Tables().prefix[257], 'z' + 1);
    EXPECT_EQ(decoder->Tables().next[0], 257);
    EXPECT_EQ(decoder->Tables().link[0], 258);

    // Many more literals: slots keep being reused, literals never.
    codes = FillingLiterals(3839 * 3 + 5);
    decoder = DecoderAfter(codes);
    for (int lit = 1; lit <= 256; ++lit) {
        EXPECT_LT(decoder->Tables().link[lit], 0) << lit;
    }
    codes.push_back(0);
    ExpectSameAsReference(CodeBytes(codes));
}

TEST(LzwDecoder, EntryWhoseLastChildIsReusedReturnsAtTheNewestEnd) {
    // 257 = "ab"; 259 is made with prefix 257, so 257 has a child and stays off the reuse list.
    std::vector<int> codes = {'a' + 1, 'b' + 1, 257};
    const std::vector<int> fill = FillingLiterals(3839 - 3);
    codes.insert(codes.end(), fill.begin(), fill.end());
    auto decoder = DecoderAfter(codes);
    EXPECT_EQ(decoder->Tables().link[257], -1);  // one child
    EXPECT_EQ(decoder->Tables().link[0], 258);

    codes.push_back('q' + 1);  // reuses 258
    codes.push_back('q' + 1);  // reuses 259, the last child of 257
    decoder = DecoderAfter(codes);
    const lzw::LzwTables& t = decoder->Tables();
    EXPECT_EQ(t.next[0], 259);    // the new entry is newest
    EXPECT_EQ(t.next[259], 257);  // 257 joined just before it
    EXPECT_EQ(t.link[257], 259);
    EXPECT_EQ(t.link[0], 260);

    // 257 is reused after 260..4095 and 258, which are older on the list.
    const std::vector<int> more = FillingLiterals(4095 - 260 + 1 + 1);
    codes.insert(codes.end(), more.begin(), more.end());
    decoder = DecoderAfter(codes);
    EXPECT_EQ(decoder->Tables().link[0], 257);
    codes.push_back('r' + 1);
    decoder = DecoderAfter(codes);
    EXPECT_EQ(decoder->Tables().prefix[257], 'r' + 1);
    EXPECT_EQ(decoder->Tables().next[0], 257);

    codes.push_back(0);
    ExpectSameAsReference(CodeBytes(codes));
}

TEST(LzwDecoder, CodeNamingTheSlotRecycledForItIsDecodedThenCannotBeExpanded) {
    std::vector<int> codes = FillingLiterals(3839);
    const int old257 = codes[0];
    const int old257Suffix = codes[1];
    codes.push_back(257);  // the slot recycled for this very code: its old string goes out
    std::vector<int> ended = codes;
    ended.push_back(0);
    const Decoded whole = DecodeWhole(CodeBytes(ended));
    ASSERT_EQ(whole.status, DecodeStatus::Done);
    ASSERT_GE(whole.bytes.size(), 2u);
    EXPECT_EQ(whole.bytes[whole.bytes.size() - 2], old257 - 1);
    EXPECT_EQ(whole.bytes[whole.bytes.size() - 1], old257Suffix - 1);
    ExpectSameAsReference(CodeBytes(ended));

    // Slot 257 is now its own prefix: naming it again stops the decoder, it does not hang.
    codes.push_back('x' + 1);
    codes.push_back(257);
    codes.push_back(0);
    EXPECT_EQ(DecodeWhole(CodeBytes(codes)).status, DecodeStatus::Damaged);
    ExpectSameAsReference(CodeBytes(codes));
}

Bytes MixedData(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    static const char* const kWords[] = {"install", "diskette", "#include", "return",
                                         "  ",      "\r\n",     "{",        "}",
                                         "WIN.INI", "0x55",     "struct"};
    Bytes out;
    while (out.size() < size) {
        switch (rng() % 4) {
            case 0:
                for (int i = rng() % 64; i > 0; --i) {
                    out.push_back(static_cast<uint8_t>(rng()));
                }
                break;
            case 1:
                out.insert(out.end(), static_cast<size_t>(rng() % 300),
                           static_cast<uint8_t>(rng()));
                break;
            default: {
                const std::string w = kWords[rng() % std::size(kWords)];
                out.insert(out.end(), w.begin(), w.end());
            }
        }
    }
    out.resize(size);
    return out;
}

TEST(LzwDecoder, SameBytesInAnyPiecesAndBuffers) {
    const Bytes data = MixedData(400000, 7);
    const Bytes stream = instpack::PackStream(data);
    struct Pieces {
        size_t in;
        size_t out;
        uint32_t codes;
    };
    const Pieces table[] = {
        {1, lzw::LzwDecoder::kMinOutputSize, UINT32_MAX},
        {2, 5000, lzw::kCodesPerPump},
        {3, 4096, 1},
        {7, 65536, 2},
        {4096, 32767, lzw::kCodesPerPump},
        {stream.size(), 1 << 20, UINT32_MAX},
    };
    for (const Pieces& p : table) {
        for (const bool gather : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << p.in << " " << p.out << " " << p.codes << " " << gather);
            const Decoded got = DecodeInPieces(stream, p.in, p.out, p.codes, gather);
            EXPECT_EQ(got.status, DecodeStatus::Done);
            EXPECT_TRUE(got.bytes == data);
        }
    }
    // Cut anywhere before its end code, the stream is truncated, in pieces or whole.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, stream.size() / 2, stream.size() - 2}) {
        const Bytes shorter(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(cut));
        EXPECT_EQ(DecodeInPieces(shorter, 5, 8192, UINT32_MAX).status, DecodeStatus::Truncated);
        EXPECT_EQ(reference::Decode(shorter).status, DecodeStatus::Truncated);
    }
}

// Long runs make long strings and codes that name the entry still open; repeated phrases are
// copied from where they were last written. Output buffers around the longest string's size
// leave varying room after each string, down to none.
TEST(LzwDecoder, LongStringsInTightOutputBuffers) {
    Bytes data(20000, 'a');
    const std::string phrase = "a phrase of some forty bytes, repeated; ";
    for (int i = 0; i < 300; ++i) {
        data.insert(data.end(), phrase.begin(), phrase.end() - (i % 7));
        data.push_back(static_cast<uint8_t>(i));
    }
    data.insert(data.end(), 9000, 0);
    const Bytes stream = instpack::PackStream(data);
    for (size_t extra = 0; extra <= 40; extra += 3) {
        SCOPED_TRACE(extra);
        for (const bool gather : {false, true}) {
            const Decoded got = DecodeInPieces(
                stream, 1000, lzw::LzwDecoder::kMinOutputSize + extra, UINT32_MAX, gather);
            EXPECT_EQ(got.status, DecodeStatus::Done);
            EXPECT_TRUE(got.bytes == data);
        }
    }
}

// Runs of some tens of bytes among short strings put long strings between short ones in the
// same group of codes. For every output size near the smallest, nothing is written past the
// output: the bytes after it keep their guard value.
TEST(LzwDecoder, LongStringsAmongShortOnesNeverWritePastTheOutput) {
    std::mt19937 rng(3);
    Bytes data;
    while (data.size() < 300000) {
        if (rng() % 3 == 0) {
            data.insert(data.end(), 20 + rng() % 200, static_cast<uint8_t>('a' + rng() % 3));
        } else {
            for (int i = rng() % 6; i > 0; --i) {
                data.push_back(static_cast<uint8_t>('a' + rng() % 4));
            }
        }
    }
    const Bytes stream = instpack::PackStream(data);
    constexpr size_t kGuard = 64;
    constexpr uint8_t kGuardByte = 0xA5;
    for (size_t size = lzw::LzwDecoder::kMinOutputSize;
         size < lzw::LzwDecoder::kMinOutputSize + 400; size += 7) {
        SCOPED_TRACE(size);
        lzw::LzwDecoder decoder;
        Bytes buffer(size + kGuard, kGuardByte);
        const std::span<uint8_t> output(buffer.data(), size);
        Bytes got;
        std::span<const uint8_t> input(stream);
        DecodeStatus status = DecodeStatus::OutputFull;
        while (status == DecodeStatus::OutputFull) {
            const lzw::DecodeStep step = decoder.Decode(input, true, output);
            input = input.subspan(step.consumed);
            got.insert(got.end(), buffer.begin(), buffer.begin() + step.produced);
            status = step.status;
            ASSERT_TRUE(std::all_of(buffer.begin() + static_cast<ptrdiff_t>(size), buffer.end(),
                                    [](uint8_t b) { return b == kGuardByte; }));
        }
        EXPECT_EQ(status, DecodeStatus::Done);
        EXPECT_TRUE(got == data);
    }
}

TEST(LzwDecoder, AgreesWithReferenceOnPackedAndDamagedStreams) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        const size_t size = (round % 3 == 0) ? rng() % 200000 : rng() % 3000;
        Bytes stream = instpack::PackStream(MixedData(size, static_cast<uint32_t>(round)));
        // Damage some: flip bits, or splice in random bytes.
        switch (round % 4) {
            case 1:
                for (int i = 0; i < 3 && !stream.empty(); ++i) {
                    stream[rng() % stream.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
                }
                break;
            case 2:
                for (auto& b : stream) {
                    if (rng() % 500 == 0) {
                        b = static_cast<uint8_t>(rng());
                    }
                }
                break;
            case 3:
                stream.assign(rng() % 6000, 0);
                for (auto& b : stream) {
                    b = static_cast<uint8_t>(rng() | 0x10);
                }
                stream.push_back(0);
                stream.push_back(0);
                stream.push_back(0);
                break;
            default:
                break;
        }
        ExpectSameAsReference(stream);
    }
}

}  // namespace
