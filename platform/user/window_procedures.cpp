// Window procedures: subclassing and the default window procedure.
#include "platform/user/window_manager_impl.h"

namespace win {

using namespace user_detail;

WNDPROC GetWindowProc(HWND h) {
    Window* w = Find(h);
    return w == nullptr ? nullptr : w->proc;
}

// Returns the procedure that was in place, which a subclassing procedure hands to CallWindowProc
// for messages it leaves alone. A null proc is refused, so the window keeps its current one.
WNDPROC SetWindowProc(HWND h, WNDPROC proc) {
    Window* w = Find(h);
    if (w == nullptr || proc == nullptr) {
        return nullptr;
    }
    WNDPROC old = w->proc;
    w->proc = proc;
    return old;
}

LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (proc == nullptr) {
        return 0;
    }
    return proc(h, msg, w, l);
}

// The isDialog flag fixed at creation makes the choice here, not the class name.
LRESULT DefWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    Window* win = Find(h);
    if (win == nullptr) {
        return 0;
    }
    // A dialog of a registered class gets the dialog manager's default handling.
    if (win->isDialog) {
        return DialogDefault(h, msg, w, l);
    }
    return GenericDefault(h, msg, w, l);
}

}  // namespace win

namespace win::user_detail {

LRESULT GenericDefault(HWND h, UINT msg, WPARAM w, LPARAM l) {
    Window* win = Find(h);
    if (win == nullptr) {
        return 0;
    }
    switch (msg) {
        case WM_CLOSE:
            DestroyWindow(h);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits are masked off because Windows uses them internally: 0xF063 still
            // counts as SC_CLOSE (0xF060). Closing goes through WM_CLOSE so that the window's own
            // procedure can refuse before the default destroys it.
            if ((w & 0xFFF0) == SC_CLOSE) {
                Send(h, WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_ACTIVATE:
            // w is 0 on deactivation, when the window must not take the focus.
            if (w != 0) {
                SetFocus(h);
            }
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_NCHITTEST:
            return kHitClient;
        case WM_MOUSEACTIVATE:
            return 1;
        case WM_SETCURSOR: {
            // The parent may set the cursor for its children; else the class cursor shows.
            if (win->parent != 0 && Send(win->parent, WM_SETCURSOR, w, l) != 0) {
                return 1;
            }
            // The parent's handler may have destroyed this window, so the earlier pointer cannot
            // be used again.
            win = Find(h);
            if (win == nullptr) {
                return 0;
            }
            auto& classes = Manager().classes;
            auto cls = classes.find(UpperName(win->className));
            // The low word of l is the hit-test code, so the class cursor applies only over the
            // client area.
            if (cls != classes.end() && cls->second.wc.hCursor != 0 && LOWORD(l) == kHitClient) {
                SetCursor(cls->second.wc.hCursor);
                return 1;
            }
            return 0;
        }
        default:
            return 0;
    }
}

}  // namespace win::user_detail
