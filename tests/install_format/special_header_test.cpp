/*
 * Checks the eight-byte header of special files and the classification of its type byte. Fields
 * are encoded to bytes and parsed back, and parsing gives an empty optional when the input is too
 * short. One test compares exact bytes, because a round trip alone would still pass if both
 * directions changed alike.
 */
#include "install/format/special_header.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "install/format/list_archive.h"
#include "install/format/packed_stream.h"

namespace install::format {
namespace {

// The version is left at its default, which must encode as 6. Segment 3 with the last-segment bit
// gives 0x83.
TEST(SpecialHeaderFormat, EncodesItsFieldsWithTheSizeLeastSignificantByteFirst) {
    SpecialHeaderFields h;
    h.type = kSplitPackedFile;
    h.segment = 3 | kLastSegmentBit;
    h.compression = kCompressionLzw;
    h.expandedSize = 0x12345678;
    const std::array<uint8_t, kSpecialHeaderBytes> want = {6,    0x13, 0x83, 0x55,
                                                           0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(EncodeSpecialHeader(h), want);
}

// Every field differs from the test above. 0x7F has the top bit clear, and a compression value
// other than 0x55 must come back unchanged.
TEST(SpecialHeaderFormat, DecodesWhatItEncodes) {
    SpecialHeaderFields h;
    h.version = 7;
    h.type = kArchiveOfPackedFiles;
    h.segment = 0x7F;
    h.compression = 0x56;
    h.expandedSize = 0xFFFFFFFF;
    const auto bytes = EncodeSpecialHeader(h);
    const auto back = ParseSpecialHeader(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->version, 7);
    EXPECT_EQ(back->type, kArchiveOfPackedFiles);
    EXPECT_EQ(back->segment, 0x7F);
    EXPECT_EQ(back->compression, 0x56);
    EXPECT_EQ(back->expandedSize, 0xFFFFFFFFu);
}

// Seven bytes are one too few. In the longer input, the bytes after the eighth are data and must
// not disturb the size of 1.
TEST(SpecialHeaderFormat, AFileShorterThanAHeaderHasNone) {
    const std::vector<uint8_t> seven(7, 0);
    EXPECT_FALSE(ParseSpecialHeader(seven).has_value());
    const std::vector<uint8_t> longer = {6, 2, 0x80, 0x55, 1, 0, 0, 0, 'x', 'y'};
    const auto h = ParseSpecialHeader(longer);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->expandedSize, 1u);
}

// Type 0 has a name of its own without being special, while unknown numbers such as 5 and 0x11
// share a general one.
TEST(SpecialHeaderFormat, KnowsItsTypesByNumberAndName) {
    struct Case {
        uint8_t type;
        bool known;
        std::string_view name;
    };
    const Case cases[] = {{0, false, "plain file"},
                          {1, true, "list archive"},
                          {2, true, "packed file"},
                          {3, true, "packed list archive"},
                          {4, true, "list archive of packed files"},
                          {5, false, "special file"},
                          {0x10, true, "split file"},
                          {0x13, true, "split packed file"},
                          {0x11, false, "special file"}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsSpecialFileType(c.type), c.known) << int{c.type};
        EXPECT_EQ(SpecialFileTypeName(c.type), c.name) << int{c.type};
    }
}

TEST(DisketteFormats, Constants) {
    EXPECT_EQ(kSpecialHeaderBytes, 8u);
    EXPECT_EQ(kMaxSegments, 128);
    EXPECT_EQ(kListSeparator, '|');
    EXPECT_EQ(kMaxListLine, 126u);
    EXPECT_EQ(kCodeBits, 12);
    EXPECT_EQ(kFirstSlot, kLastLiteral + 1);
    EXPECT_EQ(kMaxStringLength, 3840);
}

}  // namespace
}  // namespace install::format
