// The window tree: creating and destroying windows, their text, state and rectangles.
#include <algorithm>

#include "platform/user/window_manager_impl.h"

namespace win::user_detail {

// Follows parent links but not owner links, so an owned dialog is its own top-level window. Gives
// 0 for an unknown handle.
HWND TopLevelOf(HWND h) {
    Window* w = Find(h);
    while (w != nullptr && w->parent != 0) {
        Window* p = Find(w->parent);
        if (p == nullptr) {
            break;
        }
        w = p;
    }
    return w == nullptr ? 0 : w->handle;
}

// Climbs from h towards the root. Owner links are not followed, so an owned window does not count
// as inside its owner.
bool IsDescendant(HWND ancestor, HWND h) {
    for (Window* w = Find(h); w != nullptr; w = Find(w->parent)) {
        if (w->handle == ancestor) {
            return true;
        }
    }
    return false;
}

int NonClientTop(const Window& w) {
    // WS_CAPTION is a combination of two style bits, so the whole mask is compared: a window with
    // just a border has no caption. Children get 0 whatever their style.
    if (w.parent == 0 && (w.style & WS_CAPTION) == WS_CAPTION) {
        return kCaptionHeight;
    }
    return 0;
}

// Calls ClientOrigin on the parent, which calls back here, until a top-level window ends the
// recursion. With a captioned window at (100, 50), the client origin is (100, 66), so a child at
// (10, 20) lands at (110, 86).
RECT ScreenRect(const Window& w) {
    RECT r = w.rect;
    if (w.parent != 0) {
        if (Window* p = Find(w.parent)) {
            POINT o = ClientOrigin(*p);
            r.left = Clamp16(r.left + o.x);
            r.right = Clamp16(r.right + o.x);
            r.top = Clamp16(r.top + o.y);
            r.bottom = Clamp16(r.bottom + o.y);
        }
    }
    return r;
}

POINT ClientOrigin(const Window& w) {
    RECT r = ScreenRect(w);
    return POINT{r.left, Clamp16(r.top + NonClientTop(w))};
}

bool EnabledWithParents(HWND h) {
    Window* w = Find(h);
    // Without this check an unknown handle would skip the loop below and be reported as enabled.
    if (w == nullptr) {
        return false;
    }
    for (; w != nullptr; w = Find(w->parent)) {
        if ((w->style & WS_DISABLED) != 0) {
            return false;
        }
    }
    return true;
}

// One hidden ancestor is enough to make the window count as hidden, even when its own WS_VISIBLE
// bit is set.
bool VisibleWithParents(HWND h) {
    Window* w = Find(h);
    if (w == nullptr) {
        return false;
    }
    for (; w != nullptr; w = Find(w->parent)) {
        if ((w->style & WS_VISIBLE) == 0) {
            return false;
        }
    }
    return true;
}

namespace {

// Packs width into the low word and height into the high word. The floor of 0 matters for a
// captioned window lower than its caption: height 10 gives 10 - 16 = -6, sent as 0.
LPARAM ClientSizeParam(const Window& w) {
    int width = std::max(0, w.rect.right - w.rect.left);
    int height = std::max(0, w.rect.bottom - w.rect.top - NonClientTop(w));
    return MAKELPARAM(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
}

// WM_MOVE carries the client area's origin: screen coordinates for a top-level window, the
// parent's client coordinates for a child.
LPARAM ClientOriginParam(const Window& w) {
    int x = w.rect.left;
    int y = w.rect.top + NonClientTop(w);
    // Negative coordinates travel as two's complement words, -5 as 0xFFFB, so a receiver must read
    // each half as signed.
    return MAKELPARAM(static_cast<uint16_t>(Clamp16(x)), static_cast<uint16_t>(Clamp16(y)));
}

void SendSizeAndMove(HWND h) {
    if (Window* w = Find(h)) {
        LPARAM size = ClientSizeParam(*w);
        Send(h, WM_SIZE, 0, size);
    }
    // Looked up again because the WM_SIZE handler may have destroyed the window, or moved it, in
    // which case WM_MOVE reports the newer position.
    if (Window* w = Find(h)) {
        LPARAM origin = ClientOriginParam(*w);
        Send(h, WM_MOVE, 0, origin);
    }
}

// Lists each window before its descendants. DestroyWindow relies on this order, forwards for
// WM_DESTROY and backwards for removal.
void CollectSubtree(HWND h, std::vector<HWND>& out) {
    Window* w = Find(h);
    if (w == nullptr) {
        return;
    }
    out.push_back(h);
    std::vector<HWND> children = w->children;
    for (HWND c : children) {
        CollectSubtree(c, out);
    }
}

// Drops the manager's references to the window before erasing its entry, which frees the Window
// and leaves earlier pointers to it dangling. No message is sent, and focus and activation are
// simply cleared, so handing them on must happen before this call.
void RemoveWindow(HWND h) {
    auto& m = Manager();
    Window* w = Find(h);
    if (w == nullptr) {
        return;
    }
    if (w->parent != 0) {
        if (Window* p = Find(w->parent)) {
            std::erase(p->children, h);
        }
    }
    std::erase(m.zOrder, h);
    if (w->systemMenu != 0) {
        m.menus.erase(w->systemMenu);
    }
    if (m.focus == h) {
        m.focus = 0;
    }
    if (m.active == h) {
        m.active = 0;
    }
    PurgeMessagesOf(h);
    m.windows.erase(h);
}

}  // namespace

// The checks come before the window is registered, so their early returns leave no window behind.
// After that the order is WM_CREATE, WM_SIZE, WM_MOVE and, if asked for, showing. Each of these
// runs program code that may destroy the window, hence the repeated IsWindow tests.
HWND CreateWindowInternal(std::string_view className, std::string_view text, uint32_t style, int x,
                          int y, int width, int height, HWND parentOrOwner, int id,
                          HINSTANCE instance, bool dialog, WindowProp initial) {
    auto& m = Manager();
    auto cls = m.classes.find(UpperName(className));
    if (cls == m.classes.end()) {
        return 0;
    }
    bool child = (style & WS_CHILD) != 0;
    if (child && Find(parentOrOwner) == nullptr) {
        return 0;
    }
    if (!child && parentOrOwner != 0 && Find(parentOrOwner) == nullptr) {
        return 0;
    }
    if (!child) {
        // A default position centres the window: width 200 on a 640 pixel screen gives x = 220. A
        // window wider than the screen starts at 0.
        if (x == CW_USEDEFAULT) {
            x = std::max(0, (m.config.screenWidth - std::max(0, width)) / 2);
        }
        if (y == CW_USEDEFAULT) {
            y = std::max(0, (m.config.screenHeight - std::max(0, height)) / 2);
        }
    }
    HWND h = NewHandle();
    if (h == 0) {
        return 0;
    }
    auto window = std::make_unique<Window>();
    window->handle = h;
    window->className = cls->second.wc.lpszClassName;
    window->builtin = cls->second.builtin;
    window->proc = cls->second.wc.lpfnWndProc;
    window->instance = instance;
    window->id = child ? id : 0;
    window->text = std::string(text);
    // WS_VISIBLE is held back so that ShowWindow at the end sees a change and sends WM_SHOWWINDOW.
    window->style = style & ~WS_VISIBLE;
    window->rect = RECT{Clamp16(x), Clamp16(y), Clamp16(x + std::max(0, width)),
                        Clamp16(y + std::max(0, height))};
    window->isDialog = dialog;
    window->extraBytes.assign(static_cast<std::size_t>(std::max(0, cls->second.wc.cbWndExtra)), 0);
    // Set before WM_CREATE goes out, so the handler can already read the property.
    if (!initial.name.empty()) {
        window->props[UpperName(initial.name)] = initial.data;
    }
    if (child) {
        window->parent = parentOrOwner;
    } else if (parentOrOwner != 0) {
        // A control given as owner is replaced by its top-level window, because DestroyWindow
        // looks for owned windows only when destroying a window without a parent.
        window->owner = TopLevelOf(parentOrOwner);
    }
    if (!child && (style & WS_SYSMENU) != 0) {
        CreateSystemMenu(*window);
    }
    // Moving the unique_ptr into the map does not move the Window itself, so raw stays valid.
    // Registration has to precede WM_CREATE, since Find must know the handle while the handler
    // runs.
    Window* raw = window.get();
    m.windows[h] = std::move(window);
    if (raw->systemMenu != 0) {
        m.menus[raw->systemMenu] = h;
    }
    if (child) {
        Find(parentOrOwner)->children.push_back(h);
    } else {
        m.zOrder.insert(m.zOrder.begin(), h);
    }

    // A handler refuses the creation by returning -1.
    if (Send(h, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(h);
        return 0;
    }
    if (!IsWindow(h)) {
        return 0;
    }
    SendSizeAndMove(h);
    if ((style & WS_VISIBLE) != 0 && IsWindow(h)) {
        ShowWindow(h, SW_SHOW);
    }
    return IsWindow(h) ? h : 0;
}

void DestroyAllWindows() {
    auto& m = Manager();
    // Owned windows go first (DestroyWindow takes them with their owner).
    while (!m.zOrder.empty()) {
        // The front window is the fallback when no window without owned ones is found, for example
        // when two own each other.
        HWND victim = m.zOrder.front();
        for (HWND h : m.zOrder) {
            Window* w = Find(h);
            bool ownsOthers = std::any_of(m.zOrder.begin(), m.zOrder.end(), [&](HWND o) {
                Window* ow = Find(o);
                return ow != nullptr && ow->owner == h;
            });
            if (w != nullptr && !ownsOthers) {
                victim = h;
                break;
            }
        }
        // DestroyWindow refuses a window already being destroyed. Removing it directly keeps the
        // loop from choosing it forever.
        if (!DestroyWindow(victim)) {
            RemoveWindow(victim);
        }
    }
}

}  // namespace win::user_detail

namespace win {

using namespace user_detail;

HWND CreateWindow(std::string_view className, std::string_view text, uint32_t style, int x, int y,
                  int width, int height, HWND parent, int id, HINSTANCE instance) {
    return CreateWindowInternal(className, text, style, x, y, width, height, parent, id, instance,
                                false);
}

// Returns false for an unknown window and for one already being destroyed, so a handler that calls
// this again during the teardown does not start a second one. Activation and focus are handed on
// while the windows still exist, and the entries go last.
bool DestroyWindow(HWND h) {
    auto& m = Manager();
    Window* w = Find(h);
    if (w == nullptr || w->destroying) {
        return false;
    }
    if (w->parent == 0) {
        // Windows it owns go first.
        std::vector<HWND> owned;
        for (HWND o : m.zOrder) {
            Window* ow = Find(o);
            if (ow != nullptr && ow->owner == h) {
                owned.push_back(o);
            }
        }
        for (HWND o : owned) {
            DestroyWindow(o);
        }
    }
    std::vector<HWND> subtree;
    CollectSubtree(h, subtree);
    // The whole subtree is marked before its teardown messages go out, so a handler cannot destroy
    // one of these children separately.
    for (HWND s : subtree) {
        if (Window* sw = Find(s)) {
            sw->destroying = true;
        }
    }
    // Hiding the window hands the activation on.
    if (m.active != 0 && IsDescendant(h, m.active)) {
        HWND next = NextToActivate(h);
        Activate(next);
        if (m.active == h) {
            m.active = 0;
        }
    }
    if (m.focus != 0 && IsDescendant(h, m.focus)) {
        HWND old = m.focus;
        // Cleared before WM_KILLFOCUS is sent, so the handler no longer finds the dying window
        // recorded as the focus.
        m.focus = 0;
        Send(old, WM_KILLFOCUS, 0, 0);
    }
    if (Window* sw = Find(h)) {
        sw->style &= ~WS_VISIBLE;
    }
    // The window gets WM_DESTROY first, then its children.
    for (HWND s : subtree) {
        if (Find(s) != nullptr) {
            Send(s, WM_DESTROY, 0, 0);
        }
    }
    // Backwards, so a child goes while its parent can still be found. For a dialog D with controls
    // A and B, WM_DESTROY reaches D, A, B and removal runs B, A, D.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        RemoveWindow(*it);
    }
    return true;
}

bool IsWindow(HWND h) {
    return Find(h) != nullptr;
}

// A top-level window reports its owner instead, or 0 when it has none.
HWND GetParent(HWND h) {
    Window* w = Find(h);
    if (w == nullptr) {
        return 0;
    }
    return w->parent != 0 ? w->parent : w->owner;
}

int GetDlgCtrlID(HWND h) {
    Window* w = Find(h);
    return w == nullptr ? 0 : w->id;
}

uint32_t GetWindowStyle(HWND h) {
    Window* w = Find(h);
    return w == nullptr ? 0 : w->style;
}

bool SetWindowText(HWND h, std::string_view text) {
    Window* w = Find(h);
    if (w == nullptr) {
        return false;
    }
    w->text = std::string(text);
    // An edit control also keeps a selection and a first visible line that refer to the old text,
    // so its hook runs after the replacement.
    if (w->builtin == Builtin::Edit) {
        EditTextReplaced(*w);
    }
    return true;
}

std::string GetWindowText(HWND h, std::size_t size) {
    Window* w = Find(h);
    if (w == nullptr || size == 0) {
        return {};
    }
    // size counts the terminating null of a C buffer: with size 5, "Install" comes back as "Inst".
    return w->text.substr(0, std::min(w->text.size(), size - 1));
}

int GetWindowTextLength(HWND h) {
    Window* w = Find(h);
    return w == nullptr ? 0 : static_cast<int>(w->text.size());
}

// Returns whether the window's own visible bit was set before. Any command except SW_HIDE shows
// it. Showing a visible top-level window again sends no WM_SHOWWINDOW but still activates it.
bool ShowWindow(HWND h, int command) {
    auto& m = Manager();
    Window* w = Find(h);
    if (w == nullptr) {
        return false;
    }
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    bool show = command != SW_HIDE;
    if (show != wasVisible) {
        if (show) {
            w->style |= WS_VISIBLE;
        } else {
            w->style &= ~WS_VISIBLE;
        }
        Send(h, WM_SHOWWINDOW, show ? 1 : 0, 0);
    }
    // The WM_SHOWWINDOW handler may have destroyed the window.
    w = Find(h);
    if (w == nullptr) {
        return wasVisible;
    }
    if (w->parent != 0) {
        // A hidden control cannot keep the focus: it goes to the parent.
        if (!show && m.focus != 0 && IsDescendant(h, m.focus)) {
            SetFocus(w->parent);
        }
        return wasVisible;
    }
    if (show) {
        Activate(h);
    } else if (m.active == h) {
        // Runs after the visible bit is cleared, so the window is already hidden while the
        // activation passes on.
        Activate(NextToActivate(h));
    }
    return wasVisible;
}

bool IsWindowVisible(HWND h) {
    return VisibleWithParents(h);
}

bool UpdateWindow(HWND h) {
    return IsWindow(h);
}

// Paints nothing and ignores the rectangle. Handle 0 is accepted, as in Windows, where it stands
// for all windows.
bool InvalidateRect(HWND h, const RECT*, bool) {
    return h == 0 || IsWindow(h);
}

bool EnableWindow(HWND h, bool enable) {
    auto& m = Manager();
    Window* w = Find(h);
    if (w == nullptr) {
        return false;
    }
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    // True when nothing would change: disabling a disabled window compares true with true.
    // WM_ENABLE is then not sent.
    if (wasDisabled == !enable) {
        return wasDisabled;
    }
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        // A disabled window cannot keep the focus.
        if (m.focus == h) {
            SetFocus(0);
        }
    }
    Send(h, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

// Looks at the window's own bit only: a control in a disabled dialog still counts as enabled here,
// unlike in EnabledWithParents.
bool IsWindowEnabled(HWND h) {
    Window* w = Find(h);
    return w != nullptr && (w->style & WS_DISABLED) == 0;
}

// Negative sizes become 0. WM_SIZE and WM_MOVE go out even if the rectangle is unchanged, and an
// edit control's hook runs before them, once the new rectangle is stored.
bool MoveWindow(HWND h, int x, int y, int width, int height, bool) {
    Window* w = Find(h);
    if (w == nullptr) {
        return false;
    }
    w->rect = RECT{Clamp16(x), Clamp16(y), Clamp16(x + std::max(0, width)),
                   Clamp16(y + std::max(0, height))};
    if (w->builtin == Builtin::Edit) {
        EditTextReplaced(*w);
    }
    SendSizeAndMove(h);
    return true;
}

bool GetWindowRect(HWND h, RECT& rect) {
    Window* w = Find(h);
    if (w == nullptr) {
        return false;
    }
    rect = ScreenRect(*w);
    return true;
}

// The result always starts at (0, 0). A captioned window of 200 by 100 gives 200 by 84.
bool GetClientRect(HWND h, RECT& rect) {
    Window* w = Find(h);
    if (w == nullptr) {
        return false;
    }
    int width = std::max(0, w->rect.right - w->rect.left);
    int height = std::max(0, w->rect.bottom - w->rect.top - NonClientTop(*w));
    rect = RECT{0, 0, Clamp16(width), Clamp16(height)};
    return true;
}

// Subtracts the client origin: with the origin at (100, 66), screen point (110, 86) becomes (10,
// 20). p is left alone when the window is unknown.
bool ScreenToClient(HWND h, POINT& p) {
    Window* w = Find(h);
    if (w == nullptr) {
        return false;
    }
    POINT o = ClientOrigin(*w);
    p = POINT{Clamp16(p.x - o.x), Clamp16(p.y - o.y)};
    return true;
}

// The reverse of ScreenToClient, adding the same origin.
bool ClientToScreen(HWND h, POINT& p) {
    Window* w = Find(h);
    if (w == nullptr) {
        return false;
    }
    POINT o = ClientOrigin(*w);
    p = POINT{Clamp16(p.x + o.x), Clamp16(p.y + o.y)};
    return true;
}

}  // namespace win
