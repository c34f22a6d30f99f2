// The packer of the packed stream: the encoder that matches the installer's decoder. It keeps the
// dictionary by the decoder's own table steps, so every entry it makes sits in the slot the
// decoder chooses for it, and it never sends a code that names the slot recycled for that very
// code (it sends that entry's prefix instead, which makes the same entry again).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace instpack {

// The compressed stream for data, end code and padding included.
std::vector<uint8_t> PackStream(std::span<const uint8_t> data);

}  // namespace instpack
