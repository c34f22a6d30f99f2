// The global heap of one kernel: movable blocks by small handle, lock counts and an optional
// limit on the bytes all live blocks hold together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace win {

class GlobalHeap {
  public:
    // What GlobalCompact reports when the heap has no limit.
    static constexpr std::size_t kUnlimitedFree = 0xFFFFFFFF;

    explicit GlobalHeap(std::optional<std::size_t> limit) : limit_(limit) {}

    // A new zero-filled block; 0 when the limit would be passed, the host has no memory, or
    // every handle is in use.
    uint16_t Alloc(std::size_t bytes);
    // Raises the lock count and gives the bytes; empty (and no count) for a bad handle or an
    // empty block.
    std::span<std::byte> Lock(uint16_t h);
    // Lowers the lock count; false for a bad handle or a block that is not locked.
    bool Unlock(uint16_t h);
    // Frees an unlocked block; false for a bad handle or a locked block (its bytes are lent).
    bool Free(uint16_t h);
    std::size_t Size(uint16_t h) const;  // 0 for a bad handle
    unsigned LockCount(uint16_t h) const;
    std::size_t InUse() const { return inUse_; }
    // The limit minus the bytes in use, or kUnlimitedFree.
    std::size_t LargestFree() const;

  private:
    struct Block {
        std::vector<std::byte> bytes;
        unsigned locks = 0;
    };
    std::optional<std::size_t> limit_;
    std::map<uint16_t, Block> blocks_;
    std::size_t inUse_ = 0;
    uint16_t next_ = 1;
};

}  // namespace win
