// A machine for the copy and preparation tests: drive C: (and optional further drives and
// diskette drives) in a fresh temporary directory, a kernel, a window manager, the installer's
// resources, an installer state with its script, and the shared answering front end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/control/installer_state.h"
#include "platform/dos/dos.h"
#include "platform/frontend/frontend.h"
#include "tests/support/machine/test_machine.h"

namespace install::testing {

// Answers boxes from a list and records them with the diskette asked for at the time.
using vt::testing::AnsweringFrontEnd;

struct MachineOptions {
    std::map<char, uint64_t> freeLimit;
    std::optional<std::size_t> memoryLimit;
    std::vector<char> extraDrives;  // host directories under the root, named by the letter
    std::map<char, char> sameAs;    // drive -> the drive whose host directory it also is
    std::map<char, int> floppies;   // drive -> number of diskettes (root/<letter><n>)
    std::string workingDirectory = "C:\\";
};

class CopyMachine {
  public:
    explicit CopyMachine(MachineOptions options = {});
    ~CopyMachine();
    CopyMachine(const CopyMachine&) = delete;
    CopyMachine& operator=(const CopyMachine&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // The host path of a drive's directory (a diskette drive: diskette n, from 1).
    std::filesystem::path Drive(char letter, int diskette = 0) const;
    // Writes a host file below the root with exactly these bytes (directories made).
    void Write(const std::filesystem::path& relative, std::string_view bytes) const;
    std::optional<std::string> Read(const std::filesystem::path& relative) const;
    bool Exists(const std::filesystem::path& relative) const;
    // Writes the script as C:\INSTALL.INF and reads it; true when it was read.
    bool ReadScript(std::string_view script);

    InstallerState& state() { return *state_; }
    dos::FileSystem& fs() { return machine_.files(); }
    AnsweringFrontEnd& frontEnd() { return frontEnd_; }
    // Another front end answers from now on (the machine's own: frontEnd()).
    void SetFrontEnd(frontend::FrontEnd* frontEnd) { machine_.SetFrontEnd(frontEnd); }
    std::vector<std::string> BoxTexts() const;

  private:
    std::filesystem::path root_;
    AnsweringFrontEnd frontEnd_;
    vt::testing::TestMachine machine_;
    std::unique_ptr<InstallerState> state_;
};

// The text of a message box of the installer: the text and the INFO suffix.
std::string Info(std::string_view text, int number);

// A script with the given directory and file sections (diskettes "Disk 1" to "Disk 3").
std::string Script(std::string_view directories, std::string_view files);

}  // namespace install::testing
