// A table of records kept one per movable global memory block: slots filled in order from the
// first, each record copied in and out whole, so no caller holds a reference into a block.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>

#include "platform/kernel/kernel.h"
#include "platform/machine/machine.h"

namespace install {

// Copies bytes into a new movable block; 0 when the heap refuses it or it cannot be locked.
inline win::HGLOBAL NewBlock(std::span<const std::byte> bytes) {
    win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, bytes.size());
    if (h == 0) {
        return 0;
    }
    {
        win::GlobalLocked locked(h);
        if (!locked || locked.bytes().size() < bytes.size()) {
            win::GlobalFree(h);
            return 0;
        }
        if (!bytes.empty()) {
            std::memcpy(locked.bytes().data(), bytes.data(), bytes.size());
        }
    }
    return h;
}

// Releases a block when a machine is there to take it back.
inline void ReleaseBlock(win::HGLOBAL& h) {
    if (h != 0 && machine::HasCurrent()) {
        win::GlobalFree(h);
    }
    h = 0;
}

template <class Record, std::size_t Slots>
class BlockTable {
    static_assert(std::is_trivially_copyable_v<Record>);

  public:
    enum class StoreResult { Stored, NoMemory, Full };
    enum class GetResult { Got, Empty, NoMemory };

    BlockTable() = default;
    ~BlockTable() { Free(); }
    BlockTable(const BlockTable&) = delete;
    BlockTable& operator=(const BlockTable&) = delete;

    // The block is taken first, then the first empty slot.
    StoreResult Store(const Record& record) {
        win::HGLOBAL h = NewBlock(std::as_bytes(std::span(&record, 1)));
        if (h == 0) {
            return StoreResult::NoMemory;
        }
        for (auto& slot : slots_) {
            if (slot == 0) {
                slot = h;
                return StoreResult::Stored;
            }
        }
        ReleaseBlock(h);
        return StoreResult::Full;
    }

    GetResult Get(Record& out, int i) const {
        if (i < 0 || static_cast<std::size_t>(i) >= Slots || slots_[i] == 0) {
            return GetResult::Empty;
        }
        win::GlobalLocked locked(slots_[i]);
        if (!locked || locked.bytes().size() < sizeof(Record)) {
            return GetResult::NoMemory;
        }
        std::memcpy(&out, locked.bytes().data(), sizeof(Record));
        return GetResult::Got;
    }

    GetResult Put(const Record& in, int i) {
        if (i < 0 || static_cast<std::size_t>(i) >= Slots || slots_[i] == 0) {
            return GetResult::Empty;
        }
        win::GlobalLocked locked(slots_[i]);
        if (!locked || locked.bytes().size() < sizeof(Record)) {
            return GetResult::NoMemory;
        }
        std::memcpy(locked.bytes().data(), &in, sizeof(Record));
        return GetResult::Got;
    }

    bool Used(int i) const {
        return i >= 0 && static_cast<std::size_t>(i) < Slots && slots_[i] != 0;
    }
    int Count() const {
        int n = 0;
        for (auto slot : slots_) {
            if (slot != 0) {
                ++n;
            }
        }
        return n;
    }
    // Marks every slot empty without releasing (the slots hold nothing at the start of a read).
    void Clear() { Free(); }
    void Free() {
        for (auto& slot : slots_) {
            ReleaseBlock(slot);
        }
    }

  private:
    std::array<win::HGLOBAL, Slots> slots_{};
};

}  // namespace install
