// GetVersion and the module presence test.
#include <gtest/gtest.h>

#include "platform/kernel/kernel.h"
#include "platform/machine/machine.h"
#include "tests/support/machine/test_machine.h"

namespace win {
namespace {

// Checks what the kernel calls answer for version, loaded modules and directories as the
// configuration changes. A test builds a TestMachine, with or without a KernelConfig of its own,
// and then calls free functions that take no machine argument and answer for the current one. The
// machine must therefore be built before the calls and stay in scope while they run.
TEST(Version, IsThreeTenUnlessConfigured) {
    {
        vt::testing::TestMachine plain;
        EXPECT_EQ(GetVersion(), 0x0A03);
        // The major number is the low byte and the minor the high one, so 0x0A03 splits into 3 and
        // 10.
        EXPECT_EQ(GetVersion() & 0xFF, 3);
        EXPECT_EQ(GetVersion() >> 8, 10);
    }
    KernelConfig config;
    config.version = 0x0002;
    vt::testing::TestMachine older({.kernel = config});
    EXPECT_EQ(GetVersion(), 0x0002);
}

TEST(Modules, TheExecutiveIsLoadedUnlessRunTime) {
    {
        vt::testing::TestMachine full;
        EXPECT_NE(GetModuleHandle("MSDOS"), 0);
        EXPECT_NE(GetModuleHandle("msDos"), 0);
        EXPECT_EQ(GetModuleHandle("MSDOS2"), 0);
        EXPECT_EQ(GetModuleHandle("VANTREL"), 0);
        EXPECT_EQ(GetModuleHandle(""), 0);
    }
    KernelConfig config;
    config.runtime = true;
    vt::testing::TestMachine runtime({.kernel = config});
    EXPECT_EQ(GetModuleHandle("MSDOS"), 0);
}

TEST(Modules, ConfiguredModulesMatchWithoutRegardToCase) {
    KernelConfig config;
    config.modules = {"Vantrel", "CLOCK"};
    vt::testing::TestMachine machine({.kernel = config});
    const uint16_t vantrel = GetModuleHandle("VANTREL");
    const uint16_t clock = GetModuleHandle("clock");
    EXPECT_NE(vantrel, 0);
    EXPECT_NE(clock, 0);
    EXPECT_NE(vantrel, clock);
    EXPECT_NE(vantrel, GetModuleHandle("MSDOS"));
    // A prefix of a configured name is no match; the whole name has to agree.
    EXPECT_EQ(GetModuleHandle("Vantre"), 0);
}

TEST(CurrentKernel, ScopesNestAndRestore) {
    EXPECT_FALSE(machine::HasCurrent());
    KernelConfig a;
    a.version = 1;
    KernelConfig b;
    b.version = 2;
    {
        vt::testing::TestMachine ma({.kernel = a});
        EXPECT_EQ(&machine::Current().kernel(), &ma.kernel());
        {
            vt::testing::TestMachine mb({.kernel = b});
            EXPECT_EQ(GetVersion(), 2);
        }
        // The inner machine is gone by now, so the outer one must be current again.
        EXPECT_EQ(GetVersion(), 1);
    }
    EXPECT_FALSE(machine::HasCurrent());
}

TEST(CurrentKernel, Directories) {
    KernelConfig config;
    // The trailing backslash is dropped from a directory but kept for the root C:\, where it is
    // part of the path.
    config.windowsDirectory = "D:\\WIN\\";
    config.tempDirectory = "C:\\";
    vt::testing::TestMachine machine({.kernel = config});
    EXPECT_EQ(GetWindowsDirectory(), "D:\\WIN");
    EXPECT_EQ(WinIniPath(), "D:\\WIN\\WIN.INI");
    EXPECT_EQ(GetTempDirectory(), "C:\\");
}

}  // namespace
}  // namespace win
