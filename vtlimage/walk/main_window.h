// The main window of the image converter: a modeless dialog of class "VtlImage".
#pragma once

#include "platform/user/user.h"

namespace vtlimage {

// Posted by the window to itself when it is created.
inline constexpr win::UINT IM_START = win::WM_USER + 4;  // 0x404

// The window procedure of class "VtlImage".
win::LRESULT WNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

}  // namespace vtlimage
