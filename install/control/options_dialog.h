// The optional-directories dialog behind Options...: one check box per directory.
#pragma once

#include "install/control/installer_state.h"
#include "platform/user/user.h"

namespace install {

win::BOOL OPTIONSDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                         win::LPARAM lParam);

// Runs the dialog owned by the main window; true after OK, false after Cancel.
bool RunOptionsDialog(InstallerState& st, win::HWND window);

}  // namespace install
