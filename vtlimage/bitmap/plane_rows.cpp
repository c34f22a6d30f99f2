#include "vtlimage/bitmap/plane_rows.h"

#include <utility>

namespace vtlimage {

std::array<uint8_t, 4> InterleavePlanes(uint8_t plane0, uint8_t plane1, uint8_t plane2,
                                        uint8_t plane3) {
    std::array<uint8_t, 4> out{};
    for (int p = 0; p < 8; ++p) {
        const int bit = 7 - p;
        const unsigned index = ((plane0 >> bit) & 1u) | (((plane1 >> bit) & 1u) << 1) |
                               (((plane2 >> bit) & 1u) << 2) | (((plane3 >> bit) & 1u) << 3);
        const int j = p / 2;
        if (p % 2 == 0) {
            out[j] = static_cast<uint8_t>(out[j] | (index << 4));
        } else {
            out[j] = static_cast<uint8_t>(out[j] | index);
        }
    }
    return out;
}

void ReverseRows(std::span<std::byte> block, uint32_t widthBytes, uint32_t height) {
    if (height < 2 || widthBytes == 0) {
        return;
    }
    uint64_t top = 0;
    uint64_t bottom = static_cast<uint64_t>(height - 1) * widthBytes;
    while (top < bottom) {
        for (uint32_t k = 0; k < widthBytes; ++k) {
            std::swap(block[top + k], block[bottom + k]);
        }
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
