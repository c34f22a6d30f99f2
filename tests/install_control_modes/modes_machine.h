// A machine for the installer's mode, dialog and WIN.INI tests: drives in a fresh temporary
// directory, a kernel, a window manager with the installer's resources, and a front end that
// answers boxes from a queue and hands every wait to the test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/control/installer_state.h"
#include "platform/frontend/frontend.h"
#include "tests/support/machine/test_machine.h"

namespace install::testing {

// The shared answering front end, but each wait goes to the test: onWait gives the input and
// returns true, or returns false to end the program.
class ScriptedFrontEnd : public vt::testing::AnsweringFrontEnd {
  public:
    frontend::WaitAnswer Wait(const frontend::WaitRequest& wait) override;

    std::function<bool(const frontend::WaitRequest&)> onWait;
};

struct MachineOptions {
    std::map<char, uint64_t> freeLimit{};  // bytes free on a drive
    bool runtime = false;
    std::vector<char> extraDrives{};  // besides C:
    std::optional<std::size_t> memoryLimit{};
    std::string windowsDirectory = "C:\\WINDOWS";
};

class ModesMachine {
  public:
    explicit ModesMachine(MachineOptions options = {});
    ~ModesMachine();
    ModesMachine(const ModesMachine&) = delete;
    ModesMachine& operator=(const ModesMachine&) = delete;

    // The host directory of a drive.
    std::filesystem::path Drive(char letter) const;
    // Writes a file under a drive (a relative host path) with exactly these bytes.
    void WriteFile(char drive, std::string_view name, std::string_view bytes) const;
    std::string ReadFile(char drive, std::string_view name) const;
    // Writes the script as C:\INSTALL.INF and reads it into state(); 1 on success.
    int ReadScript(std::string_view script);
    void WriteScript(std::string_view script) const;
    // Runs the installer from its entry point on state().
    int Run(std::string_view commandLine = "");

    InstallerState& state() { return *state_; }
    ScriptedFrontEnd& frontEnd() { return frontEnd_; }
    // The texts of the boxes shown so far.
    std::vector<std::string> BoxTexts() const;

  private:
    std::filesystem::path root_;
    ScriptedFrontEnd frontEnd_;
    vt::testing::TestMachine machine_;
    std::unique_ptr<InstallerState> state_;
};

// The text of a message box: the message and its INFO suffix.
std::string BoxText(std::string_view body, int number);

}  // namespace install::testing
