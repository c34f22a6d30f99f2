// Moving blocks of any size between a file and memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/dos/dos.h"

namespace vtlimage {

// Each returns the number of bytes moved (fewer than the block at the end of the file, on a
// full disk, or when the host fails part way); the caller compares it with the size of the
// block. The file services move the whole block in one call, as far as the host lets them.
uint64_t ReadBlock(dos::Handle file, std::span<std::byte> block);
uint64_t WriteBlock(dos::Handle file, std::span<const std::byte> block);

}  // namespace vtlimage
