// Moving blocks of any size between a file and memory, in pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/dos/dos.h"

namespace vtlimage {

inline constexpr std::size_t kReadPiece = 0x4000;   // bytes per read
inline constexpr std::size_t kWritePiece = 0x8000;  // bytes per write

// Each returns the number of bytes moved; the caller compares it with the size of the block.
uint64_t ReadBlock(dos::Handle file, std::span<std::byte> block);
uint64_t WriteBlock(dos::Handle file, std::span<const std::byte> block);

}  // namespace vtlimage
