// GlobalAlloc and the other global memory calls, on the current kernel's heap.
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_impl.h"
#include "platform/machine/machine.h"

namespace win {

namespace {
GlobalHeap& Heap() {
    return machine::Current().kernel().impl().heap;
}
}  // namespace

HGLOBAL GlobalAlloc(unsigned /*flags: every block is movable and zero-filled*/, std::size_t bytes) {
    return Heap().Alloc(bytes);
}

std::span<std::byte> GlobalLock(HGLOBAL h) {
    return Heap().Lock(h);
}

bool GlobalUnlock(HGLOBAL h) {
    return Heap().Unlock(h);
}

HGLOBAL GlobalFree(HGLOBAL h) {
    return Heap().Free(h) ? 0 : h;
}

std::size_t GlobalSize(HGLOBAL h) {
    return Heap().Size(h);
}

std::size_t GlobalCompact(std::size_t /*minFree: nothing moves or is discarded*/) {
    return Heap().LargestFree();
}

std::span<std::byte> GlobalWire(HGLOBAL h) {
    return GlobalLock(h);
}

bool GlobalUnWire(HGLOBAL h) {
    return GlobalUnlock(h);
}

}  // namespace win
