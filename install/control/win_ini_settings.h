// The installation directories and the prompt's answer remembered in WIN.INI, in the section
// named by the application's WinIniLabel.
#pragma once

#include "install/control/installer_state.h"
#include "platform/user/user.h"

namespace install {

// At start: the directories marked WIN_INI_DIR take the directory that holds WIN.INI, and those
// marked USE_STICK the value remembered under their KeyWord. A WIN.INI that exists but cannot be
// read (a directory, unreadable, larger than the platform reads) is told in a box (string 217,
// its path and the reason); the script's paths then stay.
void ReadDirectorySettings(InstallerState& st);

// At the finish: writes the confirmed prompt answer and the paths marked SAVE_STICK. Returns 1,
// or 0 after a box (string 216, WIN.INI's path and the host's reason) for the first value that
// could not be written; the values after it are not tried.
int UpdateWinIni(InstallerState& st, win::HWND window);

}  // namespace install
