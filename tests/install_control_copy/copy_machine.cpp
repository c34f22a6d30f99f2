/*
 * Builds a small machine for the tests on top of a fresh host directory, where subdirectories act
 * as drives. The constructor lays out the drives, starts a kernel instance and then fills an
 * installer state that refers to it. Tests put host files in place with Write, run installer code
 * on DOS paths such as C:\SRC, and look at the outcome through Read and Exists, which go past the
 * emulated file system. The text helpers build scripts and the expected wording of boxes.
 */
#include "tests/install_control_copy/copy_machine.h"
#include "tests/install_script/installer_setup.h"
#include "tests/support/fresh_directory.h"

#include <atomic>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "install/script/script_reader.h"
#include "platform/user/user.h"

namespace install::testing {

namespace {

std::filesystem::path FreshDirectory() {
    return vt::testing::FreshTestDirectory("copy");
}

// The drives of the options under the root, their directories made.
dos::Config Drives(const std::filesystem::path& root, const MachineOptions& options) {
    dos::Config config;
    std::filesystem::create_directories(root / "C");
    config.drives['C'] = root / "C";
    for (char letter : options.extraDrives) {
        std::filesystem::create_directories(root / std::string(1, letter));
        config.drives[letter] = root / std::string(1, letter);
    }
    // No directory is made here, so the second letter has to be C or one of extraDrives. With D
    // mapped to C, both drives lead to root/C.
    for (const auto& [letter, same] : options.sameAs) {
        config.drives[letter] = root / std::string(1, same);
    }
    for (const auto& [letter, count] : options.floppies) {
        dos::DiskettesConfig d;
        for (int i = 1; i <= count; ++i) {
            std::string name(1, letter);
            name += std::to_string(i);
            auto dir = root / name;
            std::filesystem::create_directories(dir);
            d.diskettes.push_back(dir);
        }
        config.floppies[letter] = d;
    }
    config.freeLimit = options.freeLimit;
    config.workingDirectory = options.workingDirectory;
    return config;
}

}  // namespace

CopyMachine::CopyMachine(MachineOptions options)
    : root_(FreshDirectory()),
      machine_(InstallerSetup(Drives(root_, options), frontEnd_, options.memoryLimit)) {
    // The instance has to run before ThisInstance is asked for it below.
    EXPECT_TRUE(machine_.kernel().StartInstance());
    state_ = std::make_unique<InstallerState>();
    state_->instance = win::ThisInstance();
    state_->script.messages.instance = win::ThisInstance();
    SetText(state_->captionText, "Install Vantrel");
    SetText(state_->sourceDrive, "A:");
}

CopyMachine::~CopyMachine() {
    // The state goes first, while the kernel it was set up with still exists; machine_ itself is
    // destroyed only after this body.
    state_.reset();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(root_, ec);
}

std::filesystem::path CopyMachine::Drive(char letter, int diskette) const {
    std::string name(1, letter);
    if (diskette != 0) {
        name += std::to_string(diskette);
    }
    return root_ / name;
}

void CopyMachine::Write(const std::filesystem::path& relative, std::string_view bytes) const {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::ofstream out(root_ / relative, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> CopyMachine::Read(const std::filesystem::path& relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream s;
    // Inserting an empty file's buffer sets the fail bit of s, but str() still returns "", so an
    // empty file stays distinct from a missing one, which gives nullopt.
    s << in.rdbuf();
    return s.str();
}

bool CopyMachine::Exists(const std::filesystem::path& relative) const {
    return std::filesystem::exists(root_ / relative);
}

bool CopyMachine::ReadScript(std::string_view script) {
    Write("C/INSTALL.INF", script);
    return static_cast<bool>(install::ReadScript(state_->script, "C:\\INSTALL.INF"));
}

std::vector<std::string> CopyMachine::BoxTexts() const {
    return frontEnd_.BoxTexts();
}

std::string Info(std::string_view text, int number) {
    return std::string(text) + "   (INFO " + std::to_string(number) + ")";
}

std::string Script(std::string_view directories, std::string_view files) {
    std::string s =
        "[application]\n"
        "(\"Vantrel\", \"Vantrel\", \"\", \"Vantrel 1.1 Installation\", \"F1\", \"F2\", "
        "\"Press Install.\", \"\", NONE)\n\n[directory]\n";
    s += directories;
    s += "\n[diskette]\n(\"Disk 1\")\n(\"Disk 2\")\n(\"Disk 3\")\n";
    if (!files.empty()) {
        s += "\n[file]\n";
        s += files;
    }
    return s;
}

}  // namespace install::testing
