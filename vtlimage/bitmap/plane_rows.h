// Row and pixel operations on the planes of an old bitmap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vtlimage {

// Four bytes of 4-bit pixels for the eight pixels that one byte of each plane describes: the
// colour index of a pixel is bit0 + 2 bit1 + 4 bit2 + 8 bit3 of its plane bits, and output byte
// j holds pixel 2j in its high four bits and pixel 2j + 1 in its low four bits.
std::array<uint8_t, 4> InterleavePlanes(uint8_t plane0, uint8_t plane1, uint8_t plane2,
                                        uint8_t plane3);

// InterleavePlanes over rows: byte k of each plane row gives bytes 4k to 4k + 3 of out, for every
// byte of plane0 (the other rows are at least as long, out four times as long). An empty plane3
// stands for a fourth plane of 0xFF bytes.
void InterleaveRow(std::span<const std::byte> plane0, std::span<const std::byte> plane1,
                   std::span<const std::byte> plane2, std::span<const std::byte> plane3,
                   std::span<std::byte> out);

// Reverses the order of the height rows of widthBytes bytes at the start of block, in place.
void ReverseRows(std::span<std::byte> block, uint32_t widthBytes, uint32_t height);

// Widens every row of a block in place from widthBytes to widthBytes raised to the next
// multiple of 4, working from the end. The block must hold the widened rows.
void SpreadRows(std::span<std::byte> block, uint32_t widthBytes, uint32_t height);

}  // namespace vtlimage
