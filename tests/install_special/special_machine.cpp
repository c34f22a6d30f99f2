/*
 * Runs the installer's special-file code on a test machine whose drives A: and C: are fresh host
 * directories. A test puts files on a drive, passes context() and split to the code it tries, then
 * looks at the files, C:\TEMP and the recorded boxes. The pump callback inside the context counts
 * its runs and can cancel, which lets a test stop the work at a chosen point. The free functions
 * at the end build the headers and code streams to feed in.
 */
#include "tests/install_special/special_machine.h"
#include "tests/install_script/installer_setup.h"
#include "tests/support/fresh_directory.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/user/user.h"

namespace install::testing {

namespace {
std::filesystem::path FreshDirectory() {
    std::filesystem::path dir = vt::testing::FreshTestDirectory("special");
    std::filesystem::create_directories(dir / "c");
    std::filesystem::create_directories(dir / "a");
    return dir;
}

dos::Config Drives(const std::filesystem::path& root, const MachineOptions& options) {
    dos::Config config;
    config.drives['C'] = root / "c";
    config.drives['A'] = root / "a";
    if (options.freeOnC) {
        config.freeLimit['C'] = *options.freeOnC;
    }
    return config;
}

}  // namespace

// Members are initialised in the order the class declares them: the drives need root_, and the
// machine needs recorder_. The callback captures this, so the object must stay where it was built.
SpecialMachine::SpecialMachine(MachineOptions options)
    : root_(FreshDirectory()),
      machine_(InstallerSetup(Drives(root_, options), recorder_, options.memoryLimit)),
      script_(std::make_unique<ScriptState>()),
      context_{*script_, buffer_, [this]() -> uint16_t {
                   // The run is counted first and during is called before the answer is worked
                   // out, so during may change cancelAfter for this very run. With cancelAfter 2
                   // the first run answers 0 and all later ones 1; a negative value never cancels.
                   ++pumps;
                   if (during) {
                       during();
                   }
                   return cancelAfter >= 0 && pumps >= cancelAfter ? 1 : 0;
               }} {}

SpecialMachine::~SpecialMachine() {
    // The script state goes first, while the machine and its directories still exist. Left to
    // member destruction, it would outlive the files removed below.
    script_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

// Every letter other than 'A' leads to the directory of drive C.
std::filesystem::path SpecialMachine::HostPath(char drive) const {
    return root_ / (drive == 'A' ? "a" : "c");
}

void SpecialMachine::Put(char drive, std::string_view name, std::span<const uint8_t> bytes) const {
    const auto path = HostPath(drive) / std::string(name);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void SpecialMachine::Put(char drive, std::string_view name, std::string_view bytes) const {
    Put(drive, name,
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<Bytes> SpecialMachine::Get(char drive, std::string_view name) const {
    std::ifstream in(HostPath(drive) / std::string(name), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> SpecialMachine::Tree(char drive) const {
    std::vector<std::string> out;
    const auto base = HostPath(drive);
    for (const auto& e : std::filesystem::recursive_directory_iterator(base)) {
        out.push_back(std::filesystem::relative(e.path(), base).generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A missing C:\TEMP gives an empty list, just as an empty one does.
std::vector<std::string> SpecialMachine::TempEntries() const {
    std::vector<std::string> out;
    const auto temp = HostPath('C') / "TEMP";
    if (std::filesystem::exists(temp)) {
        for (const auto& e : std::filesystem::directory_iterator(temp)) {
            out.push_back(e.path().filename().string());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> SpecialMachine::BoxTexts() const {
    std::vector<std::string> out;
    for (const auto& b : recorder_.boxes) {
        out.push_back(b.box.text);
    }
    return out;
}

FileRecord RecordNamed(std::string_view source) {
    FileRecord r;
    SetText(r.Source, source);
    r.Options = FileOption::Special;
    return r;
}

Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Bytes 4 to 7 of the header stay zero, and the data starts at offset 8.
Bytes WithHeader(uint8_t version, uint8_t type, uint8_t segment, uint8_t compression,
                 std::span<const uint8_t> data) {
    Bytes out(8 + data.size(), 0);
    out[0] = version;
    out[1] = type;
    out[2] = segment;
    out[3] = compression;
    std::copy(data.begin(), data.end(), out.begin() + 8);
    return out;
}

// Collects 12 bits per code and writes whole bytes from the top. Codes 0x042, 0x101 and 0x000 make
// 36 bits: 04 21 01 00, then four bits padded to 00. At most 4 bits wait between codes, so the
// 32-bit accumulator never loses bits still needed.
Bytes CodeStream(const std::vector<int>& codes) {
    Bytes out;
    uint32_t acc = 0;
    int bits = 0;
    for (int code : codes) {
        acc = (acc << 12) | static_cast<uint32_t>(code & 0xFFF);
        bits += 12;
        while (bits >= 8) {
            out.push_back(static_cast<uint8_t>(acc >> (bits - 8)));
            bits -= 8;
        }
    }
    if (bits > 0) {
        out.push_back(static_cast<uint8_t>(acc << (8 - bits)));
    }
    return out;
}

}  // namespace install::testing
