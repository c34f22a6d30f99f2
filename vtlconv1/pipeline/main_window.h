// The window procedure of the class Convert: start-up tests, the Convert command, the step
// messages, activation and the ways to quit.
#pragma once

#include "platform/user/user.h"

namespace vtlconv1 {

win::LRESULT WNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

}  // namespace vtlconv1
