// The installer's program-wide state: one instance, created by the entry point for its run (tests
// build their own) and reached by the window procedures through their window's property.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/control/write_through.h"
#include "install/resources/string_ids.h"
#include "install/script/records.h"
#include "install/script/script_result.h"
#include "install/script/script_state.h"
#include "install/transfer/copy_engine.h"
#include "install/transfer/split_files.h"
#include "install/transfer/transfer_buffer.h"
#include "platform/kernel/run_outcome.h"
#include "platform/user/user.h"

namespace install {

inline constexpr std::size_t kSourceDriveSize = 3;  // "A:"
inline constexpr std::size_t kScriptPathSize = 130;
inline constexpr std::size_t kCaptionSize = 54;
inline constexpr std::size_t kWorkingDirectoryMax = 129;

// Private messages of the main window.
inline constexpr win::UINT IM_START = win::WM_USER + 1;
inline constexpr win::UINT IM_INSTALLFILE = win::WM_USER + 2;
inline constexpr win::UINT IM_FINISH = win::WM_USER + 3;

struct InstallerState {
    ScriptState script;  // the script's tables and the message services

    win::HWND installerWindow = 0;
    win::HINSTANCE instance = 0;
    uint16_t majorVersion = 0;
    bool runtimeMode = false;
    bool hardDiskSwitch = false;
    bool reinstallMode = false;
    bool minimalMode = false;
    TextField<kSourceDriveSize> sourceDrive{};
    TextField<kScriptPathSize> scriptPath{};
    TextField<kCaptionSize> captionText{};
    bool cancelRequest = false;
    bool pumpActive = false;
    bool controlsEnabled = true;
    win::HWND lastFocus = 0;
    win::HCURSOR activeCursor = 0;
    // The cursor each open busy bracket restores, innermost last.
    std::vector<win::HCURSOR> cursorBeforeBusy;
    win::RECT windowRect;
    win::RECT cancelRect;
    InfoMessage helpTextId{};
    // The procedure a read-only text control had before it was made read-only (the last one
    // made wins; only one such dialog is open at a time).
    win::WNDPROC editProcBefore = nullptr;
    uint16_t runtimeChoice = 0;  // the chosen drive button of the run-time source dialog

    // The file-by-file installation, kept from one file record to the next.
    int16_t lastDiskette = -1;          // the diskette of the last record that needed one
    int16_t lastDirectory = -1;         // the destination directory of the last record
    DirectoryRecord targetDirectory{};  // its record; the Path ends with a backslash
    TextField<kDisketteNameSize> diskLabel{};
    TextField<kDisketteNameSize> previousDiskLabel{};

    DirectoryRecord saveDialogRecord{};  // the record the save dialog works on

    TransferState transfer;  // the single transfer buffer
    SplitState split;        // the split file being joined, from record to record
    // While a file record is installed: told of each file it installs (else empty).
    InstalledFileSink installedFiles;
    // What the installation has put in place, written through before success is announced.
    InstalledTree installed;

    // The prompt's answer given by name (--set KEY=VALUE): offered instead of the script's or
    // the remembered one.
    std::optional<std::string> promptValue;

    // How the run ends: succeeded once the finish is reached, cancelled by the Cancel command.
    platform::Outcome outcome;
};

// The property under which the installer's windows hold the state.
inline constexpr std::string_view kStateProperty = "InstallerState";

// The state a window holds (the main window, the installer's dialogs, a read-only text control);
// nullptr for any other window and once the run that made it has ended.
InstallerState* StateOf(win::HWND window);
// Gives a window the state from its first message on (for CreateDialog and DialogBox).
win::WindowProp StateProperty(InstallerState& st);

}  // namespace install
