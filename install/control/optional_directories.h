// Optional directories: their state at start, and how a directory that is optional and not
// chosen shows in the main window (a grey text in a frame in place of its edit field).
#pragma once

#include "install/control/installer_state.h"
#include "platform/user/user.h"

namespace install {

inline constexpr uint16_t kMandatory = 0;
inline constexpr uint16_t kOptionalChosen = 1;
inline constexpr uint16_t kOptionalNotChosen = 2;

// Decides every directory's OptionalState from its options and the mode; disables Options...
// when no directory is optional. Returns 1.
int SetupOptionalDirectories(InstallerState& st, win::HWND window);

// Shows row `index` of the main window as its edit field, or as a grey, non-editable text.
void ShowDirectoryEditable(win::HWND window, int index, bool editable);

}  // namespace install
