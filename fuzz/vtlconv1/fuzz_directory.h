// A data directory filled from fuzz input: drive C: of a machine of its own is held in memory,
// and the input is cut into files of the given names (a byte choosing the name, a 16-bit
// length, then the content), so every run sees random directory contents and touches no host
// file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/machine/test_machine.h"

namespace vtlconv1::fuzz {

class FuzzDirectory {
  public:
    explicit FuzzDirectory(std::vector<std::string> names) : names_(std::move(names)) {}

    // A new machine whose C:\DATA holds the files the input describes (a later file of the
    // same name replaces an earlier one), current until the next Fill.
    void Fill(const uint8_t* data, std::size_t size) {
        machine_.reset();
        dos::MemoryDriveConfig c;
        c.directories = {"DATA", "WINDOWS", "TEMP"};
        std::size_t at = 0;
        while (at + 3 <= size) {
            const std::string& name = names_[data[at] % names_.size()];
            std::size_t length = data[at + 1] | (static_cast<std::size_t>(data[at + 2]) << 8);
            at += 3;
            length = std::min(length, size - at);
            c.files["DATA\\" + name].assign(reinterpret_cast<const char*>(data + at), length);
            at += length;
        }
        vt::testing::MachineSetup setup;
        setup.drives.memoryDrives['C'] = std::move(c);
        setup.kernel.memoryLimit = 1 << 20;
        machine_.emplace(std::move(setup));
    }

    std::string dir() const { return "C:\\DATA\\"; }

  private:
    std::vector<std::string> names_;
    std::optional<vt::testing::TestMachine> machine_;
};

}  // namespace vtlconv1::fuzz
