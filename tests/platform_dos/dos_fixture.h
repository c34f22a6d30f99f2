// A machine for the file-service tests: host directories in a fresh temporary directory of
// the test, mapped to drive letters, and small helpers to make and read host files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "tests/support/machine/test_machine.h"

namespace dos::testing {

namespace fs = std::filesystem;

// A temporary directory unique to the running test, removed afterwards.
class TempDir {
  public:
    TempDir() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        path_ = fs::path(::testing::TempDir()) / ("dos-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // Read-only entries must not stop the clean-up.
        for (auto it = fs::recursive_directory_iterator(path_, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

inline void WriteHostFile(const fs::path& p, std::string_view content) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string ReadHostFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::span<const std::byte> Bytes(std::string_view s) {
    return std::as_bytes(std::span<const char>(s.data(), s.size()));
}

// Reads a whole DOS file through the file services ("<missing>" when it cannot be opened).
inline std::string ReadDosFile(std::string_view path) {
    File f(Open(path, kRead));
    if (!f) {
        return "<missing>";
    }
    std::string out;
    std::vector<std::byte> buffer(4096);
    for (;;) {
        int64_t n = Read(f.get(), buffer);
        if (n <= 0) {
            break;
        }
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
    }
    return out;
}

// Drive C: over a temporary directory, on a machine current for the test.
class DosTest : public ::testing::Test {
  protected:
    void SetUp() override { Start(Config{}); }

    // Builds the machine again: config gets drive C: = c() unless it maps C: itself.
    void Start(Config config) {
        machine_.reset();
        if (!config.drives.contains('C') && !config.floppies.contains('C')) {
            config.drives['C'] = c();
        }
        machine_.emplace(vt::testing::MachineSetup{.drives = std::move(config)});
    }

    fs::path c() const { return temp_.path() / "c"; }
    fs::path dir(std::string_view name) const {
        fs::path p = temp_.path() / name;
        fs::create_directories(p);
        return p;
    }
    FileSystem& fsys() { return machine_->files(); }

    void TearDown() override { machine_.reset(); }

  private:
    TempDir temp_;
    std::optional<vt::testing::TestMachine> machine_;

  protected:
    // Made after temp_ so that the drive directory exists before the first Start.
    bool made_ = fs::create_directories(c());
};

}  // namespace dos::testing
