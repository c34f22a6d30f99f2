// The dialog that asks from which floppy drive to install (run-time mode or /HD), and its
// companion for a drive other than A: or B:.
#pragma once

#include "install/control/installer_state.h"
#include "install/resources/resources.h"
#include "platform/user/user.h"

namespace install {

win::BOOL RUNTIMEDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                         win::LPARAM lParam);
win::BOOL OTHERDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// Runs the run-time source dialog owned by the window. True when sourceDrive holds a
// valid, existing drive, false when the user gave up.
bool RunRuntimeSourceDialog(InstallerState& st, win::HWND window);

}  // namespace install
