/*
 * Hands out memory blocks and keeps the memory of freed ones for reuse. Both allocation functions
 * go through Take, which searches a shared list of spares before it asks for new memory, and
 * FreeBlock feeds that list. The list has no lock, so calls from different threads must not
 * overlap.
 */
#include "vtlimage/bitmap/memory_blocks.h"

#include <algorithm>
#include <new>
#include <vector>

namespace vtlimage {

namespace {

constexpr std::size_t kSpareBlocks = 4;

std::vector<Block>& SpareBlocks() {
    static std::vector<Block> spare;
    return spare;
}

}  // namespace

std::optional<Block> Block::Take(uint64_t size, bool zeroed) {
    if (size > SIZE_MAX) {
        return std::nullopt;
    }
    const auto wanted = static_cast<std::size_t>(size);
    std::vector<Block>& spare = SpareBlocks();
    auto fitting = spare.end();  // the smallest spare block that holds the size
    // With spares of 100, 300 and 500 bytes, a request for 200 takes the 300: room_ stays 300
    // while size_ becomes 200.
    for (auto it = spare.begin(); it != spare.end(); ++it) {
        if (it->room_ >= wanted && (fitting == spare.end() || it->room_ < fitting->room_)) {
            fitting = it;
        }
    }
    Block block;
    if (fitting != spare.end()) {
        block = std::move(*fitting);
        spare.erase(fitting);
    } else {
        try {
            block.memory_ = std::make_unique_for_overwrite<std::byte[]>(wanted);
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
        block.room_ = wanted;
    }
    block.size_ = wanted;
    // Reused memory still holds its last user's bytes and new memory is uninitialised, so both
    // need the fill.
    if (zeroed) {
        std::fill_n(block.memory_.get(), wanted, std::byte{0});
    }
    return block;
}

std::optional<Block> AllocateBlock(uint64_t size) {
    return Block::Take(size, true);
}

std::optional<Block> AllocateUnfilled(uint64_t size) {
    return Block::Take(size, false);
}

void FreeBlock(std::optional<Block>& block) {
    if (!block || block->room_ == 0) {
        block.reset();
        return;
    }
    std::vector<Block>& spare = SpareBlocks();
    if (spare.size() < kSpareBlocks) {
        try {
            spare.push_back(std::move(*block));
        } catch (const std::bad_alloc&) {
            // Not kept: the memory goes back.
        }
    } else {
        // With the list full, a block gets in only by displacing a smaller spare; otherwise its
        // memory is released below.
        const auto smallest =
            std::min_element(spare.begin(), spare.end(),
                             [](const Block& a, const Block& b) { return a.room_ < b.room_; });
        if (smallest->room_ < block->room_) {
            *smallest = std::move(*block);
        }
    }
    block.reset();
}

}  // namespace vtlimage
