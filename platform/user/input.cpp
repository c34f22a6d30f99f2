// Input as a person gives it, queued as the messages of real keys and clicks.
#include "platform/user/input.h"

#include "platform/user/window_manager_impl.h"

namespace win::input {

using namespace win::user_detail;

namespace {

inline constexpr WPARAM kLeftButtonDown = 0x0001;  // MK_LBUTTON
inline constexpr LPARAM kAltContext = 1 << 29;     // WM_SYSKEYDOWN context bit

// Gives 0 when no window has the focus or is active; KeyDown and Char then find no window and
// return false.
HWND KeyTarget() {
    auto& m = Manager();
    return m.focus != 0 ? m.focus : m.active;
}

// A window a person can click: it and its parents are shown and enabled, and so is its
// top-level window (the owner of a modal dialog or box is disabled).
bool Clickable(HWND h) {
    return VisibleWithParents(h) && EnabledWithParents(h);
}

// The centre in client coordinates, x in the low word and y in the high word. A window 100 wide
// and 60 high with a non-client top of 20 gives x = 50 and y = (60 - 20) / 2 = 20.
LPARAM CentreParam(const Window& w) {
    int x = (w.rect.right - w.rect.left) / 2;
    int y = (w.rect.bottom - w.rect.top - NonClientTop(w)) / 2;
    return MAKELPARAM(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

// h must exist, as it is dereferenced unchecked; callers test Clickable first. The cursor moves at
// once, while the two button messages wait in the queue.
void PostClick(HWND h) {
    Window* w = Find(h);
    RECT r = ScreenRect(*w);
    Manager().cursorPos = POINT{Clamp16((r.left + r.right) / 2), Clamp16((r.top + r.bottom) / 2)};
    LPARAM at = CentreParam(*w);
    Post(h, WM_LBUTTONDOWN, kLeftButtonDown, at);
    Post(h, WM_LBUTTONUP, 0, at);
}

// The right and bottom edges are outside, so windows side by side never both claim a point: with
// left 0 and right 10, x = 9 is inside and x = 10 is not.
bool Contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The innermost shown window under a screen point.
HWND WindowAt(POINT p) {
    auto& m = Manager();
    HWND found = 0;
    // Front to back, so the first hit is the topmost window. Only visibility counts here: a
    // disabled window is found too.
    for (HWND top : m.zOrder) {
        Window* w = Find(top);
        if (w != nullptr && (w->style & WS_VISIBLE) != 0 && Contains(ScreenRect(*w), p)) {
            found = top;
            break;
        }
    }
    // Goes down one level per pass and stops when no shown child contains the point. Where
    // siblings overlap, the first in the children list wins.
    for (bool deeper = found != 0; deeper;) {
        deeper = false;
        for (HWND c : Find(found)->children) {
            Window* cw = Find(c);
            if (cw != nullptr && (cw->style & WS_VISIBLE) != 0 && Contains(ScreenRect(*cw), p)) {
                found = c;
                deeper = true;
                break;
            }
        }
    }
    return found;
}

bool IsTopLevel(HWND h) {
    Window* w = Find(h);
    return w != nullptr && w->parent == 0;
}

}  // namespace

bool KeyDown(WPARAM vk, bool shift, bool alt) {
    HWND target = KeyTarget();
    if (Find(target) == nullptr) {
        return false;
    }
    // The Shift and Alt states travel with the message and take effect only when it is removed
    // from the queue, so several keys can be queued with different states.
    Post(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1 | (alt ? kAltContext : 0), shift, alt);
    return true;
}

bool Char(char c) {
    HWND target = KeyTarget();
    if (Find(target) == nullptr) {
        return false;
    }
    // The cast through unsigned char keeps a character above 0x7F from being sign-extended: 0xE9
    // stays 0xE9.
    Post(target, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 1);
    return true;
}

bool Click(HWND h) {
    if (!Clickable(h)) {
        return false;
    }
    PostClick(h);
    return true;
}

bool TypeText(HWND edit, std::string_view text) {
    Window* w = Find(edit);
    if (w == nullptr || w->builtin != Builtin::Edit || !Clickable(edit)) {
        return false;
    }
    bool multiline = (w->style & ES_MULTILINE) != 0;
    PostClick(edit);
    // Queued between the click and the characters, so the first character replaces the selected
    // old text and the rest follow it.
    Post(edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    if (text.empty()) {
        Post(edit, WM_CHAR, '\b', 1);
        return true;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            // Skips the second half of a pair: "a\r\nb" posts a, one '\r' and b to a multi-line
            // edit, and just a and b to a single-line one.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            if (multiline) {
                Post(edit, WM_CHAR, '\r', 1);
            }
            continue;
        }
        Post(edit, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 1);
    }
    return true;
}

bool ChooseSystemMenuItem(HWND top, UINT id) {
    Window* w = Find(top);
    if (w == nullptr || w->parent != 0 || w->systemMenu == 0 || !IsWindowEnabled(top)) {
        return false;
    }
    for (const MenuItem& item : w->systemMenuItems) {
        // The id of a separator is not compared, since ChangeMenu never sets one for it.
        if (!item.separator && !item.grayed && item.id == id) {
            Post(top, WM_SYSCOMMAND, static_cast<WPARAM>(id), 0);
            return true;
        }
    }
    return false;
}

// Unlike ChooseSystemMenuItem, this does not look at the menu, so it needs no Close item there.
bool Close(HWND top) {
    if (!IsTopLevel(top) || !IsWindowEnabled(top)) {
        return false;
    }
    Post(top, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
}

// Returns true even when no window lies under the point, as the cursor has moved all the same.
bool MoveMouse(POINT screen) {
    Manager().cursorPos = screen;
    HWND under = WindowAt(screen);
    if (Window* w = Find(under)) {
        // Screen to client: the point (130, 80) over a client origin of (100, 50) is posted as
        // (30, 30).
        POINT o = ClientOrigin(*w);
        Post(under, WM_MOUSEMOVE, 0,
             MAKELPARAM(static_cast<uint16_t>(Clamp16(screen.x - o.x)),
                        static_cast<uint16_t>(Clamp16(screen.y - o.y))));
    }
    return true;
}

void EndRun() {
    // Outside a modal loop this destroys the windows before it returns, so callers must not go on
    // using their handles.
    EndRunForLackOfInput();
    Manager().boxesEnded = true;
}

}  // namespace win::input
