#include "vtlimage/bitmap/plane_rows.h"

#include <algorithm>
#include <cstddef>
#include <vector>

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
    const std::size_t count = plane0.size();
    const auto* p0 = reinterpret_cast<const uint8_t*>(plane0.data());
    const auto* p1 = reinterpret_cast<const uint8_t*>(plane1.first(count).data());
    const auto* p2 = reinterpret_cast<const uint8_t*>(plane2.first(count).data());
    const auto* p3 =
        plane3.empty() ? nullptr : reinterpret_cast<const uint8_t*>(plane3.first(count).data());
    auto* to = reinterpret_cast<uint8_t*>(out.first(4 * count).data());
    // Four output bytes at a time; the plane 3 of three planes is a constant.
    const uint32_t fixedFourth = kSpread[0xFF] << 3;
    for (std::size_t k = 0; k < count; ++k) {
        const uint32_t fourth = p3 != nullptr ? kSpread[p3[k]] << 3 : fixedFourth;
        const uint32_t four =
            kSpread[p0[k]] | (kSpread[p1[k]] << 1) | (kSpread[p2[k]] << 2) | fourth;
        to[4 * k] = static_cast<uint8_t>(four);
        to[4 * k + 1] = static_cast<uint8_t>(four >> 8);
        to[4 * k + 2] = static_cast<uint8_t>(four >> 16);
        to[4 * k + 3] = static_cast<uint8_t>(four >> 24);
    }
}

void ReverseRows(std::span<std::byte> block, uint32_t widthBytes, uint32_t height) {
    if (height < 2 || widthBytes == 0) {
        return;
    }
    // Each pair of rows is swapped through a row of room: three block copies.
    std::vector<std::byte> held(widthBytes);
    uint64_t top = 0;
    uint64_t bottom = static_cast<uint64_t>(height - 1) * widthBytes;
    while (top < bottom) {
        const std::span<std::byte> upper = block.subspan(top, widthBytes);
        const std::span<std::byte> lower = block.subspan(bottom, widthBytes);
        std::copy(upper.begin(), upper.end(), held.begin());
        std::copy(lower.begin(), lower.end(), upper.begin());
        std::copy(held.begin(), held.end(), lower.begin());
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
