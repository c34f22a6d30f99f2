#include "vtlimage/bitmap/plane_rows.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <vector>

namespace vtlimage {
namespace {

std::vector<std::byte> MakeBytes(std::initializer_list<int> values) {
    std::vector<std::byte> out;
    for (int v : values) {
        out.push_back(static_cast<std::byte>(v));
    }
    return out;
}

TEST(VtlImageInterleaveTest, EachPixelTakesOneBitOfEveryPlane) {
    struct Case {
        uint8_t p0, p1, p2, p3;
        std::array<uint8_t, 4> out;
    };
    const Case cases[] = {
        {0, 0, 0, 0, {0, 0, 0, 0}},
        {0xFF, 0xFF, 0xFF, 0xFF, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x80, 0, 0x80, 0, {0x50, 0, 0, 0}},              // leftmost pixel 1 + 4
        {0x80, 0, 0x80, 0xFF, {0xD8, 0x88, 0x88, 0x88}},  // plane 3 fixed at 0xFF
        {0x01, 0x01, 0, 0, {0, 0, 0, 0x03}},              // rightmost pixel 1 + 2
        {0, 0, 0, 0x40, {0x08, 0, 0, 0}},                 // second pixel dark grey
        {0xAA, 0x55, 0x0F, 0xF0, {0x9A, 0x9A, 0x56, 0x56}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InterleavePlanes(c.p0, c.p1, c.p2, c.p3), c.out)
            << int(c.p0) << " " << int(c.p1) << " " << int(c.p2) << " " << int(c.p3);
    }
}

// Every value of every plane byte, at every place of rows of many lengths (so that bytes done
// one at a time after the rest are checked too), against the pixels one by one; with three
// planes the fourth is 0xFF.
TEST(VtlImageInterleaveTest, ARowGivesEachPixelItsFourPlaneBits) {
    for (const bool threePlanes : {false, true}) {
        for (std::size_t count : {1U, 3U, 15U, 16U, 17U, 31U, 33U, 80U, 256U, 259U}) {
            std::array<std::vector<std::byte>, 4> planes;
            for (unsigned p = 0; p < 4; ++p) {
                for (std::size_t k = 0; k < count; ++k) {
                    // Each plane runs through the byte values at its own pace.
                    planes[p].push_back(static_cast<std::byte>((k * (2 * p + 1) + 37 * p) & 0xFF));
                }
            }
            std::vector<std::byte> out(4 * count, std::byte{0x5A});
            InterleaveRow(planes[0], planes[1], planes[2],
                          threePlanes ? std::span<const std::byte>{} : planes[3], out);
            for (std::size_t pixel = 0; pixel < 8 * count; ++pixel) {
                unsigned index = 0;
                for (unsigned p = 0; p < 4; ++p) {
                    const unsigned byte = threePlanes && p == 3
                                              ? 0xFFU
                                              : std::to_integer<unsigned>(planes[p][pixel / 8]);
                    index |= ((byte >> (7 - pixel % 8)) & 1U) << p;
                }
                const unsigned got = std::to_integer<unsigned>(out[pixel / 2]);
                ASSERT_EQ(pixel % 2 == 0 ? got >> 4 : got & 0xFU, index)
                    << "pixel " << pixel << " of " << count
                    << (threePlanes ? ", three planes" : "");
            }
        }
    }
}

TEST(VtlImageReverseRowsTest, SwapsRowsEndToEnd) {
    auto block = MakeBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 99});
    ReverseRows(block, 3, 3);
    EXPECT_EQ(block, MakeBytes({7, 8, 9, 4, 5, 6, 1, 2, 3, 99}));
    auto even = MakeBytes({1, 2, 3, 4});
    ReverseRows(even, 1, 4);
    EXPECT_EQ(even, MakeBytes({4, 3, 2, 1}));
}

TEST(VtlImageSpreadRowsTest, WidensRowsToMultiplesOfFour) {
    // Rows of 2 bytes: each row moves to its place in rows of 4; the filler is what was there.
    auto block = MakeBytes({1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0});
    SpreadRows(block, 2, 3);
    EXPECT_EQ(block[0], std::byte{1});
    EXPECT_EQ(block[1], std::byte{2});
    EXPECT_EQ(block[4], std::byte{3});
    EXPECT_EQ(block[5], std::byte{4});
    EXPECT_EQ(block[8], std::byte{5});
    EXPECT_EQ(block[9], std::byte{6});

    auto single = MakeBytes({1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    SpreadRows(single, 1, 3);
    EXPECT_EQ(single, MakeBytes({1, 2, 3, 0, 2, 0, 0, 0, 3, 0, 0, 0}));

    auto aligned = MakeBytes({1, 2, 3, 4, 5, 6, 7, 8});
    SpreadRows(aligned, 4, 2);
    EXPECT_EQ(aligned, MakeBytes({1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
}  // namespace vtlimage
