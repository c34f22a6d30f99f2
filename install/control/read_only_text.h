// A multi-line edit control that only shows its text: it scrolls with its scroll bar and the
// Home, End, Page Up, Page Down, Up and Down keys, but cannot be selected, edited or given a
// caret.
#pragma once

#include <cstddef>
#include <string>

#include "install/control/installer_state.h"
#include "platform/user/user.h"

namespace install {

// The replacement window procedure of such a control.
win::LRESULT MULTILINEEDITBOXCONTROLPROC(win::HWND window, win::UINT message, win::WPARAM wParam,
                                         win::LPARAM lParam);

// Puts MULTILINEEDITBOXCONTROLPROC in place of the control's procedure, keeping the previous
// one in editProcBefore.
void MakeReadOnlyText(InstallerState& st, win::HWND control);

// Inserts a line feed after every carriage return that has none; returns the number inserted.
std::size_t ExpandLineBreaks(std::string& text);

}  // namespace install
