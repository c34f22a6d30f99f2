// The static control: texts, frames and rectangles.
#include "platform/user/window_manager_impl.h"

namespace win::user_detail {

LRESULT StaticWndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        default:
            return GenericDefault(h, msg, w, l);
    }
}

}  // namespace win::user_detail
