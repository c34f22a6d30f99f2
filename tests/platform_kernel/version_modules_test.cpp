// GetVersion and the module presence test.
#include <gtest/gtest.h>

#include "platform/kernel/kernel.h"

namespace win {
namespace {

TEST(Version, IsThreeTenUnlessConfigured) {
    Kernel plain{KernelConfig{}};
    {
        ScopedKernel scope(plain);
        EXPECT_EQ(GetVersion(), 0x0A03);
        EXPECT_EQ(GetVersion() & 0xFF, 3);
        EXPECT_EQ(GetVersion() >> 8, 10);
    }
    KernelConfig config;
    config.version = 0x0002;
    Kernel older(config);
    ScopedKernel scope(older);
    EXPECT_EQ(GetVersion(), 0x0002);
}

TEST(Modules, TheExecutiveIsLoadedUnlessRunTime) {
    Kernel full{KernelConfig{}};
    {
        ScopedKernel scope(full);
        EXPECT_NE(GetModuleHandle("MSDOS"), 0);
        EXPECT_NE(GetModuleHandle("msDos"), 0);
        EXPECT_EQ(GetModuleHandle("MSDOS2"), 0);
        EXPECT_EQ(GetModuleHandle("VANTREL"), 0);
        EXPECT_EQ(GetModuleHandle(""), 0);
    }
    KernelConfig config;
    config.runtime = true;
    Kernel runtime(config);
    ScopedKernel scope(runtime);
    EXPECT_EQ(GetModuleHandle("MSDOS"), 0);
}

TEST(Modules, ConfiguredModulesMatchWithoutRegardToCase) {
    KernelConfig config;
    config.modules = {"Vantrel", "CLOCK"};
    Kernel kernel(config);
    ScopedKernel scope(kernel);
    const uint16_t vantrel = GetModuleHandle("VANTREL");
    const uint16_t clock = GetModuleHandle("clock");
    EXPECT_NE(vantrel, 0);
    EXPECT_NE(clock, 0);
    EXPECT_NE(vantrel, clock);
    EXPECT_NE(vantrel, GetModuleHandle("MSDOS"));
    EXPECT_EQ(GetModuleHandle("Vantre"), 0);
}

TEST(CurrentKernel, ScopesNestAndRestore) {
    EXPECT_FALSE(HasCurrentKernel());
    KernelConfig a;
    a.version = 1;
    KernelConfig b;
    b.version = 2;
    Kernel ka(a);
    Kernel kb(b);
    {
        ScopedKernel sa(ka);
        EXPECT_EQ(&CurrentKernel(), &ka);
        {
            ScopedKernel sb(kb);
            EXPECT_EQ(GetVersion(), 2);
        }
        EXPECT_EQ(GetVersion(), 1);
    }
    EXPECT_FALSE(HasCurrentKernel());
}

TEST(CurrentKernel, Directories) {
    KernelConfig config;
    config.windowsDirectory = "D:\\WIN\\";
    config.tempDirectory = "C:\\";
    Kernel kernel(config);
    ScopedKernel scope(kernel);
    EXPECT_EQ(GetWindowsDirectory(), "D:\\WIN");
    EXPECT_EQ(WinIniPath(), "D:\\WIN\\WIN.INI");
    EXPECT_EQ(GetTempDirectory(), "C:\\");
}

}  // namespace
}  // namespace win
