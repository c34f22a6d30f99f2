// The kind of installation: whether a previous installation of the application exists, and
// whether the disk space calls for a minimal installation or a re-installation.
#pragma once

#include <cstdint>

#include "install/control/installer_state.h"
#include "install/control/next_step.h"
#include "platform/user/user.h"

namespace install {

// Looks for a previous installation (the program file, or the application's WIN.INI section)
// and sets reinstallMode. Done to go on, Failed to end the program.
ScriptResult DetectPreviousInstallation(InstallerState& st, win::HWND window);

// Compares the space the installation needs on each drive with the free space there and asks
// about a minimal installation or a re-installation where it does not fit; sets minimalMode.
// Returns BackToEditing (focusIndex names the directory to focus), GoOn or EndProgram.
NextStep CheckDiskSpace(InstallerState& st, win::HWND window, uint16_t& focusIndex);

}  // namespace install
