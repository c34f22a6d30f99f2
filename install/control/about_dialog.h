// The About box, reached through the item "&About..." of the main window's system menu.
#pragma once

#include "install/control/installer_state.h"
#include "platform/user/user.h"

namespace install {

inline constexpr win::WPARAM IDM_ABOUT = 3;  // the system command of "&About..."

// Appends a separator and "&About..." to the window's system menu.
void AddAboutMenuItem(win::HWND window);
// Runs the About box owned by the window.
int ShowAboutBox(InstallerState& st, win::HWND window);

win::BOOL ABOUTDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

}  // namespace install
