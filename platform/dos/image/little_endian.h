// The little-endian fields of disk structures (boot sectors, FATs, directory entries), read
// from and written into byte buffers. The caller keeps every offset inside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace dos::image {

inline uint32_t Byte(std::span<const std::byte> b, std::size_t at) {
    return std::to_integer<uint32_t>(b[at]);
}
inline uint32_t Word(std::span<const std::byte> b, std::size_t at) {
    return Byte(b, at) | (Byte(b, at + 1) << 8);
}
inline uint32_t DoubleWord(std::span<const std::byte> b, std::size_t at) {
    return Word(b, at) | (Word(b, at + 2) << 16);
}

inline void PutWord(std::span<std::byte> b, std::size_t at, uint32_t v) {
    b[at] = static_cast<std::byte>(v & 0xFF);
    b[at + 1] = static_cast<std::byte>((v >> 8) & 0xFF);
}
inline void PutDoubleWord(std::span<std::byte> b, std::size_t at, uint32_t v) {
    PutWord(b, at, v & 0xFFFF);
    PutWord(b, at + 2, v >> 16);
}

}  // namespace dos::image
