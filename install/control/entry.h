// The installer's entry point: the single-instance rule, the window class, the hidden main
// window, and the message loop.
#pragma once

#include <string_view>

#include "install/control/installer_state.h"
#include "platform/kernel/run_outcome.h"
#include "platform/user/user.h"

namespace install {

// The name under which the first instance publishes its main window for later instances.
inline constexpr std::string_view kInstallerWindowVariable = "installerWindow";

// The program's entry point (launch::EntryPoint).
int WinMain(win::HINSTANCE instance, win::HINSTANCE previous, std::string_view commandLine,
            int show);
// The run of the installer for the launcher: the entry point, returning how the run ended.
platform::Outcome Run(win::HINSTANCE instance, win::HINSTANCE previous,
                      std::string_view commandLine, int show);
// The entry point on a state the caller made.
int RunInstaller(InstallerState& st, win::HINSTANCE instance, win::HINSTANCE previous,
                 std::string_view commandLine);

}  // namespace install
