// Global memory: the heap limit, lock counts, freeing and GlobalCompact.
#include <gtest/gtest.h>

#include "platform/kernel/kernel.h"
#include "tests/support/machine/test_machine.h"

namespace win {
namespace {

// Each test gets a fresh fixture and so a fresh machine with an empty heap of 10000 bytes, unless
// a derived fixture passes another limit.
class GlobalMemory : public testing::Test {
  protected:
    explicit GlobalMemory(std::optional<std::size_t> limit = 10000)
        : machine_({.kernel = Config(limit)}) {}
    // Static because it runs while machine_ is still being initialised. An empty limit is passed
    // on as it is and means an unlimited heap.
    static KernelConfig Config(std::optional<std::size_t> limit) {
        KernelConfig config;
        config.memoryLimit = limit;
        return config;
    }
    vt::testing::TestMachine machine_;
};

TEST_F(GlobalMemory, TheLimitMakesAllocationsFail) {
    // GlobalCompact(0) reports the free bytes, which is how these tests measure what is in use.
    EXPECT_EQ(GlobalCompact(0), 10000u);
    HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 6000);
    ASSERT_NE(a, 0);
    EXPECT_EQ(GlobalCompact(0), 4000u);
    // One byte more than the 4000 left fails as a whole, while exactly 4000 succeeds and brings
    // the free space to 0.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 4001), 0);
    HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, 4000);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(GlobalCompact(0), 0u);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 1), 0);
    EXPECT_EQ(GlobalFree(a), 0);
    EXPECT_EQ(GlobalCompact(0), 6000u);
    EXPECT_NE(GlobalAlloc(GMEM_MOVEABLE, 6000), 0);
}

TEST_F(GlobalMemory, AHugeRequestFailsWithoutWrapping) {
    ASSERT_NE(GlobalAlloc(GMEM_MOVEABLE, 100), 0);
    // With 100 bytes in use, adding SIZE_MAX would wrap to 99 and adding SIZE_MAX - 50 would wrap
    // to 49. Both sums look as if they fit under 10000, so the limit check must not rely on such a
    // sum.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_MAX), 0);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_MAX - 50), 0);
    // The failed requests cost nothing: only the first 100 bytes are taken.
    EXPECT_EQ(GlobalCompact(0), 9900u);
}

TEST_F(GlobalMemory, LocksNestAndKeepTheBytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 32);
    ASSERT_NE(h, 0);
    EXPECT_EQ(GlobalSize(h), 32u);
    std::span<std::byte> first = GlobalLock(h);
    ASSERT_EQ(first.size(), 32u);
    for (std::byte b : first) {
        EXPECT_EQ(b, std::byte{0});
    }
    first[5] = std::byte{0x5A};
    // GlobalWire adds a second lock to the same count and lends the same bytes. GlobalUnWire takes
    // the count from 2 to 1, so the block still cannot be freed; GlobalUnlock takes it to 0. Both
    // return true for a lock they released, and a further unlock returns false.
    std::span<std::byte> second = GlobalWire(h);
    ASSERT_EQ(second.size(), 32u);
    EXPECT_EQ(second[5], std::byte{0x5A});
    // A locked block is not freed: its bytes are lent out.
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_TRUE(GlobalUnWire(h));
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalLock(h)[5], std::byte{0x5A});
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_EQ(GlobalFree(h), 0);
    // A freed handle acts like an unknown one: size 0, no bytes, nothing to unlock, and GlobalFree
    // hands the handle back as its sign of failure.
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_TRUE(GlobalLock(h).empty());
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalFree(h), h);
}

TEST_F(GlobalMemory, BadHandles) {
    EXPECT_TRUE(GlobalLock(0).empty());
    EXPECT_TRUE(GlobalLock(777).empty());
    EXPECT_EQ(GlobalSize(777), 0u);
    EXPECT_EQ(GlobalFree(777), 777);
    EXPECT_FALSE(GlobalUnWire(777));
}

TEST_F(GlobalMemory, HandlesAreNotReusedAtOnce) {
    HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 10);
    ASSERT_EQ(GlobalFree(a), 0);
    HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, 10);
    EXPECT_NE(b, 0);
    // A stale copy of the first handle therefore does not reach the new block.
    EXPECT_NE(a, b);
}

TEST_F(GlobalMemory, ScopedBlockAndLock) {
    {
        GlobalBlock block(GMEM_MOVEABLE, 3000);
        ASSERT_TRUE(block);
        EXPECT_EQ(GlobalCompact(0), 7000u);
        // Declared after the block, so it is destroyed first. The lock has to be gone before the
        // block is freed, because GlobalFree refuses a locked block and the 3000 bytes would stay
        // in use.
        GlobalLocked locked(block.get());
        ASSERT_TRUE(locked);
        EXPECT_EQ(locked.bytes().size(), 3000u);
    }
    EXPECT_EQ(GlobalCompact(0), 10000u);
}

class UnlimitedGlobalMemory : public GlobalMemory {
  protected:
    UnlimitedGlobalMemory() : GlobalMemory(std::nullopt) {}
};

TEST_F(UnlimitedGlobalMemory, ReportsTheLargeFreeBlock) {
    EXPECT_EQ(GlobalCompact(0), 0xFFFFFFFFu);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 1 << 20);
    ASSERT_NE(h, 0);
    // The report stays at the largest 32-bit value even with 1 MiB allocated, so without a limit
    // it is not a count of what is left.
    EXPECT_EQ(GlobalCompact(0), 0xFFFFFFFFu);
    EXPECT_EQ(GlobalFree(h), 0);
}

// The newest machine is the current one, so the calls inside the inner scope reach b and its
// unused heap. When b ends, a is current again, with its 100 bytes still taken.
TEST(GlobalMemoryKernels, EachKernelHasItsOwnHeap) {
    KernelConfig small;
    small.memoryLimit = 100;
    vt::testing::TestMachine a({.kernel = small});
    ASSERT_NE(GlobalAlloc(GMEM_MOVEABLE, 100), 0);
    {
        vt::testing::TestMachine b({.kernel = small});
        EXPECT_EQ(GlobalCompact(0), 100u);
    }
    EXPECT_EQ(GlobalCompact(0), 0u);
}

}  // namespace
}  // namespace win
