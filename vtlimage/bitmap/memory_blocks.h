// The memory blocks a conversion works in. Blocks freed by a conversion keep their memory for
// the blocks of the next ones: using memory the program already has is far cheaper than taking
// fresh memory, which the host hands out page by page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace vtlimage {

class Block {
  public:
    Block() = default;
    // The bytes in use.
    std::span<std::byte> bytes() const { return {memory_.get(), size_}; }
    std::size_t size() const { return size_; }

  private:
    friend std::optional<Block> AllocateBlock(uint64_t size);
    friend std::optional<Block> AllocateUnfilled(uint64_t size);
    friend void FreeBlock(std::optional<Block>& block);
    // A block of `size` bytes, from a spare block's memory where one has room.
    static std::optional<Block> Take(uint64_t size, bool zeroed);
    std::unique_ptr<std::byte[]> memory_;
    std::size_t room_ = 0;
    std::size_t size_ = 0;
};

// A block of `size` bytes, all zero, or nullopt when the memory cannot be had.
std::optional<Block> AllocateBlock(uint64_t size);
// A block of `size` bytes whose bytes are left as they are, for a user that sets every one.
std::optional<Block> AllocateUnfilled(uint64_t size);
// Frees a block, keeping its memory for later blocks (the few largest are kept).
void FreeBlock(std::optional<Block>& block);

}  // namespace vtlimage
