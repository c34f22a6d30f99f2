// A machine for the kernel tests: drive C: on a fresh host directory with WINDOWS, its SYSTEM
// and a working directory in it, and a machine with a kernel current for the test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"
#include "platform/machine/machine.h"
#include "tests/support/machine/test_machine.h"

namespace win::testing_support {

inline std::filesystem::path FreshHostDirectory(std::string_view tag) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "kernel_" + std::string(tag) + "_" + info->test_suite_name() + "_" +
                       info->name() + "_" + std::to_string(::getpid());
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void WriteHostFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class KernelMachine : public ::testing::Test {
  protected:
    KernelMachine() : c_(FreshHostDirectory("C")) {
        std::filesystem::create_directories(c_ / "WINDOWS" / "SYSTEM");
        std::filesystem::create_directories(c_ / "WORK");
    }
    ~KernelMachine() override {
        machine_.reset();
        std::error_code ec;
        for (const auto& dir : extraDrives_) {
            std::filesystem::remove_all(dir, ec);
        }
        std::filesystem::remove_all(c_, ec);
    }

    // Adds a drive before Start.
    std::filesystem::path AddDrive(char letter) {
        std::filesystem::path dir = FreshHostDirectory(std::string(1, letter));
        dosConfig_.drives[letter] = dir;
        extraDrives_.push_back(dir);
        return dir;
    }

    // Builds the machine of the drives and the kernel configuration and makes it current.
    void Start() {
        dosConfig_.drives['C'] = c_;
        if (dosConfig_.workingDirectory.empty()) {
            dosConfig_.workingDirectory = "C:\\WORK";
        }
        machine_.emplace(SameSetup());
    }
    // Ends the machine Start built (nothing is current after it).
    void Stop() { machine_.reset(); }

    // The drives and the kernel configuration of the test, for another machine like it.
    vt::testing::MachineSetup SameSetup() const {
        return {.drives = dosConfig_, .kernel = config_};
    }
    machine::Machine& machine() { return machine_->machine(); }
    Kernel& kernel() { return machine_->kernel(); }

    void SetUp() override {
        if (startInSetUp_) {
            Start();
        }
    }

    std::filesystem::path c_;
    dos::Config dosConfig_;
    KernelConfig config_;
    bool startInSetUp_ = true;
    std::vector<std::filesystem::path> extraDrives_;
    std::optional<vt::testing::TestMachine> machine_;
};

}  // namespace win::testing_support
