// The keyboard focus and the active window.
#include "platform/user/window_manager_impl.h"

namespace win::user_detail {

// Prefers the owner of leaving, then takes the first usable window in zOrder, which Activate keeps
// with the latest activated window at the front. Gives 0 when nothing qualifies. Windows below
// leaving are ruled out along with leaving itself.
HWND NextToActivate(HWND leaving) {
    auto& m = Manager();
    auto usable = [&](HWND h) {
        Window* w = Find(h);
        return w != nullptr && h != leaving && !w->destroying && (w->style & WS_VISIBLE) != 0 &&
               (w->style & WS_DISABLED) == 0 && !IsDescendant(leaving, h);
    };
    if (Window* w = Find(leaving); w != nullptr && usable(w->owner)) {
        return w->owner;
    }
    for (HWND h : m.zOrder) {
        if (usable(h)) {
            return h;
        }
    }
    return 0;
}

void Activate(HWND top) {
    auto& m = Manager();
    if (top != 0 && Find(top) == nullptr) {
        return;
    }
    HWND old = m.active;
    if (old == top) {
        return;
    }
    // Set before any message goes out, so a handler that asks for the active window gets the new
    // one, and the checks below can tell when a handler has activated something else.
    m.active = top;
    if (top != 0) {
        std::erase(m.zOrder, top);
        m.zOrder.insert(m.zOrder.begin(), top);
    }
    if (Find(old) != nullptr) {
        Send(old, WM_ACTIVATE, 0, MAKELPARAM(top, 0));
        // The focus does not stay in a window that is no longer active.
        if (m.focus != 0 && m.active != old && IsDescendant(old, m.focus)) {
            // The focus is cleared first, so GetFocus gives 0 while the losing window handles
            // WM_KILLFOCUS.
            HWND lost = m.focus;
            m.focus = 0;
            Send(lost, WM_KILLFOCUS, 0, 0);
        }
    }
    // The handlers just run may have destroyed top or activated another window; top then gets no
    // activation message.
    if (top != 0 && m.active == top && Find(top) != nullptr) {
        Send(top, WM_ACTIVATE, 1, MAKELPARAM(old, 0));
    }
}

}  // namespace win::user_detail

namespace win {

using namespace user_detail;

HWND SetFocus(HWND h) {
    auto& m = Manager();
    if (h == 0) {
        HWND old = m.focus;
        m.focus = 0;
        if (Find(old) != nullptr) {
            Send(old, WM_KILLFOCUS, 0, 0);
        }
        return old;
    }
    Window* w = Find(h);
    if (w == nullptr || w->destroying) {
        return 0;
    }
    HWND top = TopLevelOf(h);
    Window* tw = Find(top);
    if (tw == nullptr || (tw->style & WS_DISABLED) != 0) {
        return 0;  // a disabled top-level window (the owner of a modal dialog) takes no focus
    }
    if (m.active != top) {
        Activate(top);
        if (Find(h) == nullptr) {
            return 0;
        }
    }
    // Read after Activate, which may already have cleared the focus and sent WM_KILLFOCUS. In that
    // case old is 0 here, and the message is not sent twice.
    HWND old = m.focus;
    if (old == h) {
        return old;
    }
    if (Find(old) != nullptr) {
        Send(old, WM_KILLFOCUS, h, 0);
    }
    // The WM_KILLFOCUS handler may have destroyed h.
    if (Find(h) == nullptr) {
        return old;
    }
    m.focus = h;
    Send(h, WM_SETFOCUS, Find(old) != nullptr ? old : 0, 0);
    // A WM_SETFOCUS handler may pass the focus on; the dialog hears of h only if h still holds it.
    if (m.focus == h) {
        FocusChangedInDialog(h);
    }
    return old;
}

HWND GetFocus() {
    return Manager().focus;
}

HWND GetActiveWindow() {
    return Manager().active;
}

}  // namespace win
