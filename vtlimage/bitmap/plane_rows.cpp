#include "vtlimage/bitmap/plane_rows.h"

#include <algorithm>
#include <cstddef>

namespace vtlimage {

namespace {

// For each plane byte, the bit 0 of every 4-bit pixel it gives, the four output bytes packed
// little-endian: pixel p (bit 7 - p of the byte) is bit 4 or 0 of output byte p / 2, as p is even
// or odd. A plane's bits are the table's value shifted by the plane number.
constexpr std::array<uint32_t, 256> MakeSpreadTable() {
    std::array<uint32_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        uint32_t spread = 0;
        for (unsigned p = 0; p < 8; ++p) {
            if (((b >> (7 - p)) & 1u) != 0) {
                spread |= uint32_t{1} << (8 * (p / 2) + (p % 2 == 0 ? 4 : 0));
            }
        }
        table[b] = spread;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kSpread = MakeSpreadTable();

inline uint32_t Interleaved(uint8_t plane0, uint8_t plane1, uint8_t plane2, uint8_t plane3) {
    return kSpread[plane0] | (kSpread[plane1] << 1) | (kSpread[plane2] << 2) |
           (kSpread[plane3] << 3);
}

}  // namespace

std::array<uint8_t, 4> InterleavePlanes(uint8_t plane0, uint8_t plane1, uint8_t plane2,
                                        uint8_t plane3) {
    const uint32_t four = Interleaved(plane0, plane1, plane2, plane3);
    return {static_cast<uint8_t>(four), static_cast<uint8_t>(four >> 8),
            static_cast<uint8_t>(four >> 16), static_cast<uint8_t>(four >> 24)};
}

void InterleaveRow(std::span<const std::byte> plane0, std::span<const std::byte> plane1,
                   std::span<const std::byte> plane2, std::span<const std::byte> plane3,
                   std::span<std::byte> out) {
    const auto byte = [](std::span<const std::byte> plane, std::size_t k) {
        return std::to_integer<uint8_t>(plane[k]);
    };
    for (std::size_t k = 0; k < plane0.size(); ++k) {
        const uint8_t fourth = plane3.empty() ? uint8_t{0xFF} : byte(plane3, k);
        const uint32_t four =
            Interleaved(byte(plane0, k), byte(plane1, k), byte(plane2, k), fourth);
        for (std::size_t j = 0; j < 4; ++j) {
            out[4 * k + j] = static_cast<std::byte>(four >> (8 * j));
        }
    }
}

void ReverseRows(std::span<std::byte> block, uint32_t widthBytes, uint32_t height) {
    if (height < 2 || widthBytes == 0) {
        return;
    }
    uint64_t top = 0;
    uint64_t bottom = static_cast<uint64_t>(height - 1) * widthBytes;
    while (top < bottom) {
        const auto row = block.begin() + static_cast<std::ptrdiff_t>(top);
        std::swap_ranges(row, row + widthBytes,
                         block.begin() + static_cast<std::ptrdiff_t>(bottom));
        top += widthBytes;
        bottom -= widthBytes;
    }
}

void SpreadRows(std::span<std::byte> block, uint32_t widthBytes, uint32_t height) {
    if (widthBytes % 4 == 0) {
        return;
    }
    const int64_t pad = 4 - static_cast<int64_t>(widthBytes % 4);
    int64_t source = static_cast<int64_t>(height) * widthBytes - 1;
    int64_t target = (static_cast<int64_t>(widthBytes) + pad) * height - 1;
    while (source > 0) {
        target -= pad;
        for (uint32_t k = 0; k < widthBytes; ++k) {
            block[static_cast<std::size_t>(target)] = block[static_cast<std::size_t>(source)];
            --target;
            --source;
        }
    }
}

}  // namespace vtlimage
