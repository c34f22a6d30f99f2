// The help dialog: the help text of helpTextId with the application's name, read-only.
#pragma once

#include <string>

#include "install/control/installer_state.h"
#include "platform/user/user.h"

namespace install {

win::BOOL HELPDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// Runs the dialog for st.helpTextId, owned by `owner`.
int RunHelpDialog(InstallerState& st, win::HWND owner);

// The text the dialog shows for st.helpTextId: the message (with 314 after 309, 315 after 310)
// and the application's name for each %s, every carriage return followed by a line feed. Empty
// when the message has no text or memory runs short (error 46 reported).
std::string ComposeHelpText(InstallerState& st);

}  // namespace install
