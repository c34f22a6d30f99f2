// A data directory filled from fuzz input: drive C: of a machine of its own is a host
// directory of this process, and the input is cut into files of the given names (a byte
// choosing the name, a 16-bit length, then the content), so every run sees random directory
// contents.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/machine/test_machine.h"

namespace vtlconv1::fuzz {

class FuzzDirectory {
  public:
    explicit FuzzDirectory(std::vector<std::string> names)
        : names_(std::move(names)), root_(MakeRoot()), machine_(Setup(root_)) {}

    // Empties the directory and writes the files the input describes.
    void Fill(const uint8_t* data, std::size_t size) {
        std::filesystem::path dir = root_ / "DATA";
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
            std::filesystem::remove_all(entry.path(), ignored);
        }
        std::size_t at = 0;
        while (at + 3 <= size) {
            const std::string& name = names_[data[at] % names_.size()];
            std::size_t length = data[at + 1] | (static_cast<std::size_t>(data[at + 2]) << 8);
            at += 3;
            length = std::min(length, size - at);
            std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data + at),
                      static_cast<std::streamsize>(length));
            at += length;
        }
    }

    std::string dir() const { return "C:\\DATA\\"; }

  private:
    // A host directory of this process with the DATA, WINDOWS and TEMP directories in it.
    static std::filesystem::path MakeRoot() {
        std::filesystem::path root = std::filesystem::temp_directory_path() /
                                     ("vtlconv1_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "DATA");
        std::filesystem::create_directories(root / "WINDOWS");
        std::filesystem::create_directories(root / "TEMP");
        return root;
    }
    static vt::testing::MachineSetup Setup(const std::filesystem::path& root) {
        vt::testing::MachineSetup setup;
        setup.drives.drives['C'] = root;
        setup.kernel.memoryLimit = 1 << 20;
        return setup;
    }

    std::vector<std::string> names_;
    std::filesystem::path root_;
    vt::testing::TestMachine machine_;  // current for the directory's lifetime
};

}  // namespace vtlconv1::fuzz
