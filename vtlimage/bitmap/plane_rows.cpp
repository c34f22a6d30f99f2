#include "vtlimage/bitmap/plane_rows.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vtlimage {

namespace {

// x shifted left by `by` places, right where `by` is negative.
template <int By>
constexpr unsigned Shifted(unsigned x) {
    if constexpr (By >= 0) {
        return x << By;
    } else {
        return x >> -By;
    }
}

// Plane's share of output byte Half of the four that one byte of each plane gives: pixel 2 Half
// is bit 7 - 2 Half of the plane byte, pixel 2 Half + 1 bit 6 - 2 Half; they become bits 4 + Plane
// and Plane. Only shifts and masks, so that the compiler does a row of bytes side by side.
template <int Half, int Plane>
constexpr unsigned PlaneBits(unsigned value) {
    return (Shifted<4 + Plane - (7 - 2 * Half)>(value) & (0x10U << Plane)) |
           (Shifted<Plane - (6 - 2 * Half)>(value) & (0x01U << Plane));
}

template <int Half>
constexpr uint8_t PixelPair(uint8_t plane0, uint8_t plane1, uint8_t plane2, uint8_t plane3) {
    return static_cast<uint8_t>(PlaneBits<Half, 0>(plane0) | PlaneBits<Half, 1>(plane1) |
                                PlaneBits<Half, 2>(plane2) | PlaneBits<Half, 3>(plane3));
}

// count bytes of each plane to 4 count output bytes; fourth(k) gives byte k of plane 3.
template <typename Fourth>
void InterleaveBytes(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, Fourth fourth,
                     uint8_t* to, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        const uint8_t a = p0[k];
        const uint8_t b = p1[k];
        const uint8_t c = p2[k];
        const uint8_t d = fourth(k);
        to[4 * k] = PixelPair<0>(a, b, c, d);
        to[4 * k + 1] = PixelPair<1>(a, b, c, d);
        to[4 * k + 2] = PixelPair<2>(a, b, c, d);
        to[4 * k + 3] = PixelPair<3>(a, b, c, d);
    }
}

}  // namespace

std::array<uint8_t, 4> InterleavePlanes(uint8_t plane0, uint8_t plane1, uint8_t plane2,
                                        uint8_t plane3) {
    return {
        PixelPair<0>(plane0, plane1, plane2, plane3), PixelPair<1>(plane0, plane1, plane2, plane3),
        PixelPair<2>(plane0, plane1, plane2, plane3), PixelPair<3>(plane0, plane1, plane2, plane3)};
}

void InterleaveRow(std::span<const std::byte> plane0, std::span<const std::byte> plane1,
                   std::span<const std::byte> plane2, std::span<const std::byte> plane3,
                   std::span<std::byte> out) {
    const std::size_t count = plane0.size();
    const auto* p0 = reinterpret_cast<const uint8_t*>(plane0.data());
    const auto* p1 = reinterpret_cast<const uint8_t*>(plane1.first(count).data());
    const auto* p2 = reinterpret_cast<const uint8_t*>(plane2.first(count).data());
    auto* to = reinterpret_cast<uint8_t*>(out.first(4 * count).data());
    if (plane3.empty()) {
        // Three planes: the fourth is a constant.
        InterleaveBytes(
            p0, p1, p2, [](std::size_t) { return uint8_t{0xFF}; }, to, count);
    } else {
        const auto* p3 = reinterpret_cast<const uint8_t*>(plane3.first(count).data());
        InterleaveBytes(
            p0, p1, p2, [p3](std::size_t k) { return p3[k]; }, to, count);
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
