/*
 * Handles a limited number of waiting messages in the middle of a long operation and tells the
 * caller whether to stop. While the loop runs, pumpActive makes CancelCommand only raise its flag.
 */
#include "install/control/message_pump.h"

namespace install {

namespace {
bool Inside(const win::RECT& r, const win::POINT& p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}
}  // namespace

bool PumpMessages(InstallerState& st, win::HWND window, int count) {
    st.pumpActive = true;
    for (int i = 0; i < count; ++i) {
        win::MSG msg;
        if (!win::PeekMessage(msg, 0, 0, 0, win::PM_REMOVE)) {
            break;
        }
        if (msg.message == win::WM_QUIT) {
            // The quit message belongs to the main loop: give it back and stop.
            win::PostQuitMessage(msg.wParam);
            break;
        }
        if (!win::IsDialogMessage(window, msg)) {
            win::TranslateMessage(msg);
            win::DispatchMessage(msg);
        }
    }
    st.pumpActive = false;
    win::POINT p;
    // The active cursor is set again over the window but not over the Cancel button, which can
    // still be clicked.
    if (win::GetCursorPos(p) && Inside(st.windowRect, p) && !Inside(st.cancelRect, p)) {
        win::SetCursor(st.activeCursor);
    }
    return st.cancelRequest;
}

}  // namespace install
