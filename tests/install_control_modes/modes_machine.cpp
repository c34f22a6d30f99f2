/*
 * Builds a throwaway machine on which a test can run the installer. A fresh host directory holds
 * one subdirectory per drive letter, the kernel is started over those drives, and an
 * InstallerState is then tied to the running instance. Scripts and other files are written through
 * the host file system, so the installer meets them as ordinary files on its drives. While it
 * runs, every wait is recorded and handed to the test's callback, which supplies input or ends the
 * run.
 */
#include "tests/install_control_modes/modes_machine.h"
#include "tests/install_script/installer_setup.h"
#include "tests/support/fresh_directory.h"

#include <atomic>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "install/control/entry.h"
#include "install/script/script_reader.h"

namespace install::testing {

namespace {

constexpr int kWaitLimit = 60;  // a run that keeps waiting ends

std::filesystem::path FreshDirectory() {
    return vt::testing::FreshTestDirectory("modes");
}

vt::testing::MachineSetup ModesSetup(const std::filesystem::path& root,
                                     const MachineOptions& options, frontend::FrontEnd& frontEnd) {
    dos::Config drives;
    std::filesystem::create_directories(root / "C" / "WINDOWS");
    drives.drives['C'] = root / "C";
    for (char d : options.extraDrives) {
        std::filesystem::create_directories(root / std::string(1, d));
        drives.drives[d] = root / std::string(1, d);
    }
    drives.freeLimit = options.freeLimit;
    drives.workingDirectory = "C:\\";
    vt::testing::MachineSetup setup =
        InstallerSetup(std::move(drives), frontEnd, options.memoryLimit);
    setup.kernel.runtime = options.runtime;
    setup.kernel.windowsDirectory = options.windowsDirectory;
    return setup;
}

}  // namespace

frontend::WaitAnswer ScriptedFrontEnd::Wait(const frontend::WaitRequest& wait) {
    waits.push_back(wait);
    // The wait is recorded before the check, so the 60th still reaches onWait and the 61st ends
    // the run. With no callback set, the first wait ends it.
    if (!onWait || waits.size() > kWaitLimit) {
        return frontend::WaitAnswer::End;
    }
    return onWait(wait) ? frontend::WaitAnswer::Input : frontend::WaitAnswer::End;
}

// ModesSetup uses root_ and frontEnd_, so both must stay declared before machine_ in the class:
// members are initialized in declaration order.
ModesMachine::ModesMachine(MachineOptions options)
    : root_(FreshDirectory()), machine_(ModesSetup(root_, options, frontEnd_)) {
    EXPECT_TRUE(machine_.kernel().StartInstance());
    state_ = std::make_unique<InstallerState>();
    state_->instance = win::ThisInstance();
    state_->script.messages.instance = win::ThisInstance();
}

ModesMachine::~ModesMachine() {
    // Dropped by hand so that the state is gone before the directory is deleted; the members
    // themselves are destroyed after this body. The error_code overload keeps a failed removal
    // from throwing out of the destructor.
    state_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::filesystem::path ModesMachine::Drive(char letter) const {
    return root_ / std::string(1, letter);
}

void ModesMachine::WriteFile(char drive, std::string_view name, std::string_view bytes) const {
    const std::filesystem::path path = Drive(drive) / std::string(name);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ModesMachine::ReadFile(char drive, std::string_view name) const {
    std::ifstream in(Drive(drive) / std::string(name), std::ios::binary);
    std::ostringstream out;
    // A missing file and an empty one both give an empty string, so a test that cares about the
    // difference must check for existence itself.
    out << in.rdbuf();
    return out.str();
}

int ModesMachine::ReadScript(std::string_view script) {
    WriteFile('C', "INSTALL.INF", script);
    return install::ReadScript(state_->script, "C:\\INSTALL.INF") ? 1 : 0;
}

void ModesMachine::WriteScript(std::string_view script) const {
    WriteFile('C', "INSTALL.INF", script);
}

int ModesMachine::Run(std::string_view commandLine) {
    return RunInstaller(*state_, win::ThisInstance(), win::PreviousInstance(), commandLine);
}

std::vector<std::string> ModesMachine::BoxTexts() const {
    return frontEnd_.BoxTexts();
}

std::string BoxText(std::string_view body, int number) {
    return std::string(body) + "   (INFO " + std::to_string(number) + ")";
}

}  // namespace install::testing
