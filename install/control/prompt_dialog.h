// The script's one question: the INSTALLPROMPT dialog, with the answer tested against the
// prompt's response format.
#pragma once

#include "install/control/installer_state.h"
#include "platform/user/user.h"

namespace install {

win::BOOL PROMPTDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                        win::LPARAM lParam);

// 1 when no question is to be asked; otherwise the dialog's result: 1 after OK with a matching
// answer, 0 after Cancel or when the question text cannot be reached, -1 when the dialog cannot
// be made.
int RunPrompt(InstallerState& st, win::HWND owner);

}  // namespace install
