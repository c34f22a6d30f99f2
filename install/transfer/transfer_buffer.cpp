/*
 * Chooses the memory a job works in and gives it back afterwards. A global block is tried only
 * when the job wants more than the static buffer holds and the heap has a larger piece; a setback
 * after that falls back to the static buffer. heldBlock is set only once the block is wired.
 */
#include "install/transfer/transfer_buffer.h"

#include <algorithm>

namespace install {

namespace {

uint32_t LendStatic(TransferState& t, std::span<std::byte>& out) {
    out = std::span<std::byte>(t.staticBuffer);
    return static_cast<uint32_t>(kStaticBufferSize);
}

}  // namespace

uint32_t AllocTransferBuffer(TransferState& t, int32_t wanted, std::span<std::byte>& out) {
    if (t.heldBlock != 0) {
        return 0;
    }
    // The sign is tested first, as the cast would turn -1 into a huge size.
    if (wanted < 0 || static_cast<std::size_t>(wanted) <= kStaticBufferSize) {
        return LendStatic(t, out);
    }
    const std::size_t largest = win::GlobalCompact(0);
    if (largest <= kStaticBufferSize) {
        return LendStatic(t, out);
    }
    const std::size_t size =
        std::min({largest, kMaxTransferBlock, static_cast<std::size_t>(wanted)});
    win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, size);
    if (block == 0) {
        return LendStatic(t, out);  // the heap refused after all: small blocks still work
    }
    std::span<std::byte> bytes = win::GlobalWire(block);
    if (bytes.empty()) {
        win::GlobalFree(block);
        return LendStatic(t, out);
    }
    t.heldBlock = block;
    // GlobalSize may exceed the size asked for, so the cap is applied again.
    const std::size_t usable = std::min({win::GlobalSize(block), kMaxTransferBlock, bytes.size()});
    out = bytes.first(usable);
    return static_cast<uint32_t>(usable);
}

void ReleaseTransferBuffer(TransferState& t) {
    if (t.heldBlock == 0) {
        return;
    }
    win::GlobalUnWire(t.heldBlock);
    win::GlobalFree(t.heldBlock);
    t.heldBlock = 0;
}

}  // namespace install
