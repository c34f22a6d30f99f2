// The installer's single transfer buffer, lent to one user at a time: the static buffer for
// small jobs and when memory is short, else a wired global block of at most 32767 bytes. The
// unpacker works in it; a copy holds it for its whole run, though its blocks move inside the
// host's kernel and need no user memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/kernel/kernel.h"

namespace install {

inline constexpr std::size_t kStaticBufferSize = 4096;
inline constexpr std::size_t kMaxTransferBlock = 0x7FFF;  // 32767
inline constexpr std::size_t kBufferAlignment = 4096;     // a page

struct TransferState {
    // The static buffer, page-aligned so that blocks through it copy at full speed.
    alignas(kBufferAlignment) std::array<std::byte, kStaticBufferSize> staticBuffer{};
    win::HGLOBAL heldBlock = 0;  // the global block lent out; 0 while none is held
};

// Lends the buffer for a job of `wanted` bytes: writes its bytes to `out` and returns its
// usable size (4096 for the static buffer, else at most 32767), or 0 when a global block is
// already held (out is then left alone).
uint32_t AllocTransferBuffer(TransferState& t, int32_t wanted, std::span<std::byte>& out);
// Gives back a held global block; does nothing when none is held.
void ReleaseTransferBuffer(TransferState& t);

// Holds the transfer buffer for a scope and gives it back on every exit.
class TransferBufferLease {
  public:
    TransferBufferLease(TransferState& t, int32_t wanted) : t_(t) {
        size_ = AllocTransferBuffer(t, wanted, bytes_);
        heldGlobal_ = size_ != 0 && t.heldBlock != 0;
    }
    ~TransferBufferLease() {
        if (heldGlobal_) {
            ReleaseTransferBuffer(t_);
        }
    }
    TransferBufferLease(const TransferBufferLease&) = delete;
    TransferBufferLease& operator=(const TransferBufferLease&) = delete;
    uint32_t size() const { return size_; }
    std::span<std::byte> bytes() const { return bytes_.first(size_); }

  private:
    TransferState& t_;
    std::span<std::byte> bytes_;
    uint32_t size_ = 0;
    bool heldGlobal_ = false;
};

}  // namespace install
