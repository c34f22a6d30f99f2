// A machine for the copy and preparation tests: drive C: (and optional further drives and
// diskette drives) in a fresh temporary directory, a kernel, a window manager, the installer's
// resources, an installer state with its script, and a front end that answers boxes from a list
// and records them with the diskette asked for at the time.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/control/installer_state.h"
#include "platform/dos/dos.h"
#include "platform/frontend/frontend.h"
#include "platform/kernel/kernel.h"
#include "platform/user/window_manager.h"

namespace install::testing {

struct ShownBox {
    std::string text;
    win::UINT style = 0;
    std::optional<dos::DisketteRequest> diskette;  // asked for when the box came
};

class AnsweringFrontEnd : public frontend::FrontEnd {
  public:
    int AnswerBox(const frontend::BoxRequest& box) override;
    frontend::WaitAnswer Wait(const frontend::WaitRequest& wait) override;
    void DisketteRequested(const dos::DisketteRequest& request) override { askedFor = request; }

    std::vector<ShownBox> boxes;
    std::optional<dos::DisketteRequest> askedFor;  // the diskette the program asked for last
    std::deque<int> answers;                       // taken in order; when empty, OK (IDOK)
    // Called at each wait of a dialog; returns false to end.
    std::function<bool(const frontend::WaitRequest&)> onWait;
    int waits = 0;
    bool insertRequested = true;  // insert the diskette asked for before answering, as a changer
};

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
    dos::FileSystem& fs() { return *fs_; }
    AnsweringFrontEnd& frontEnd() { return frontEnd_; }
    std::vector<std::string> BoxTexts() const;

  private:
    std::filesystem::path root_;
    std::unique_ptr<dos::FileSystem> fs_;
    std::unique_ptr<dos::ScopedFileSystem> scopedFs_;
    std::unique_ptr<win::Kernel> kernel_;
    std::unique_ptr<win::ScopedKernel> scopedKernel_;
    std::unique_ptr<win::WindowManager> windows_;
    std::unique_ptr<win::ScopedWindowManager> scopedWindows_;
    AnsweringFrontEnd frontEnd_;
    std::unique_ptr<InstallerState> state_;
};

// The text of a message box of the installer: the text and the INFO suffix.
std::string Info(std::string_view text, int number);

// A script with the given directory and file sections (diskettes "Disk 1" to "Disk 3").
std::string Script(std::string_view directories, std::string_view files);

}  // namespace install::testing
