// The installation directories and the prompt's answer remembered in WIN.INI, in the section
// named by the application's WinIniLabel.
#pragma once

#include "install/control/installer_state.h"
#include "platform/user/user.h"

namespace install {

// At start: the directories marked WIN_INI_DIR take the directory that holds WIN.INI, and those
// marked USE_STICK the value remembered under their KeyWord.
void ReadDirectorySettings(InstallerState& st);

// At the finish: writes the confirmed prompt answer and the paths marked SAVE_STICK.
void UpdateWinIni(InstallerState& st, win::HWND window);

}  // namespace install
