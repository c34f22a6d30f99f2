// Little-endian fields inside record buffers. Every access is bounds-checked by the caller's
// layout constants; the helpers assert nothing and never read outside the spans they get.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vtlconv1 {

using ConstBytes = std::span<const std::byte>;
using Bytes = std::span<std::byte>;

inline int16_t GetWord(ConstBytes record, std::size_t offset) {
    auto low = static_cast<uint16_t>(record[offset]);
    auto high = static_cast<uint16_t>(record[offset + 1]);
    return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

inline uint16_t GetUnsignedWord(ConstBytes record, std::size_t offset) {
    return static_cast<uint16_t>(GetWord(record, offset));
}

inline void PutWord(Bytes record, std::size_t offset, int16_t value) {
    auto bits = static_cast<uint16_t>(value);
    record[offset] = static_cast<std::byte>(bits & 0xFF);
    record[offset + 1] = static_cast<std::byte>(bits >> 8);
}

inline int32_t GetLong(ConstBytes record, std::size_t offset) {
    uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        bits |= static_cast<uint32_t>(record[offset + i]) << (8 * i);
    }
    return static_cast<int32_t>(bits);
}

inline void PutLong(Bytes record, std::size_t offset, int32_t value) {
    auto bits = static_cast<uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) {
        record[offset + i] = static_cast<std::byte>((bits >> (8 * i)) & 0xFF);
    }
}

// Copies count bytes as they are.
inline void CopyBytes(ConstBytes from, std::size_t fromOffset, Bytes to, std::size_t toOffset,
                      std::size_t count) {
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(fromOffset), count,
                to.begin() + static_cast<std::ptrdiff_t>(toOffset));
}

// Copies a zero-terminated string in a slot of slotSize bytes: its characters up to and
// including the terminator, at most slotSize bytes. The destination's other bytes are left.
inline void CopyString(ConstBytes from, std::size_t fromOffset, Bytes to, std::size_t toOffset,
                       std::size_t slotSize) {
    for (std::size_t i = 0; i < slotSize; ++i) {
        std::byte b = from[fromOffset + i];
        to[toOffset + i] = b;
        if (b == std::byte{0}) {
            break;
        }
    }
}

inline void CopyWord(ConstBytes from, std::size_t fromOffset, Bytes to, std::size_t toOffset) {
    CopyBytes(from, fromOffset, to, toOffset, 2);
}

inline void CopyLong(ConstBytes from, std::size_t fromOffset, Bytes to, std::size_t toOffset) {
    CopyBytes(from, fromOffset, to, toOffset, 4);
}

}  // namespace vtlconv1
