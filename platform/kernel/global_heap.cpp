/*
 * Hands out blocks under 16-bit handles, kept in a map with their bytes and lock count. inUse_ is
 * the sum of the live blocks' sizes: Alloc raises it only once a block is stored, and Free lowers
 * it. Lock lends a span into the block's own bytes, so Free refuses while a lock remains.
 */
#include "platform/kernel/global_heap.h"

#include <limits>
#include <new>
#include <stdexcept>

namespace win {

uint16_t GlobalHeap::Alloc(std::size_t bytes) {
    // Subtracting avoids an overflowing sum. With a limit of 100 and 60 in use, 40 bytes fit, as
    // 60 is not above 60, and 41 do not.
    if (limit_ && (bytes > *limit_ || inUse_ > *limit_ - bytes)) {
        return 0;
    }
    // Handles are 1 to 0xFFFF; a freed handle is handed out again only after the others.
    constexpr std::size_t kHandles = std::numeric_limits<uint16_t>::max();
    if (blocks_.size() >= kHandles) {
        return 0;
    }
    // Ends because the count above proved a handle free. Wrapping goes to 1, as 0 means failure.
    while (blocks_.contains(next_)) {
        next_ = next_ == kHandles ? 1 : static_cast<uint16_t>(next_ + 1);
    }
    const uint16_t h = next_;
    try {
        Block block;
        block.bytes.resize(bytes);
        blocks_.emplace(h, std::move(block));
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (const std::length_error&) {
        return 0;
    }
    inUse_ += bytes;
    next_ = next_ == kHandles ? 1 : static_cast<uint16_t>(next_ + 1);
    return h;
}

std::span<std::byte> GlobalHeap::Lock(uint16_t h) {
    auto it = blocks_.find(h);
    if (it == blocks_.end() || it->second.bytes.empty()) {
        return {};
    }
    if (it->second.locks == std::numeric_limits<unsigned>::max()) {
        return {};
    }
    ++it->second.locks;
    return it->second.bytes;
}

bool GlobalHeap::Unlock(uint16_t h) {
    auto it = blocks_.find(h);
    if (it == blocks_.end() || it->second.locks == 0) {
        return false;
    }
    --it->second.locks;
    return true;
}

bool GlobalHeap::Free(uint16_t h) {
    auto it = blocks_.find(h);
    if (it == blocks_.end() || it->second.locks != 0) {
        return false;
    }
    inUse_ -= it->second.bytes.size();
    blocks_.erase(it);
    return true;
}

std::size_t GlobalHeap::Size(uint16_t h) const {
    auto it = blocks_.find(h);
    return it == blocks_.end() ? 0 : it->second.bytes.size();
}

unsigned GlobalHeap::LockCount(uint16_t h) const {
    auto it = blocks_.find(h);
    return it == blocks_.end() ? 0 : it->second.locks;
}

std::size_t GlobalHeap::LargestFree() const {
    if (!limit_) {
        return kUnlimitedFree;
    }
    return *limit_ - inUse_;
}

}  // namespace win
