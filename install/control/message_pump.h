// The message pump that long loops call between pieces of work: the only place where a running
// operation gives way to the user.
#pragma once

#include <cstdint>

#include "install/control/installer_state.h"

namespace install {

inline constexpr int kPumpCount = 8;

// Dispatches up to count queued messages and returns cancelRequest (true: the user asked to
// cancel). Every caller passes the main window and kPumpCount.
bool PumpMessages(InstallerState& st, win::HWND window, int count);

}  // namespace install
