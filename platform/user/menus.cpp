// The system menu of top-level windows: Close, and the items a program appends.
#include "platform/user/window_manager_impl.h"

namespace win::user_detail {

namespace {
// Used both for a new menu and for a revert, so a revert drops whatever ChangeMenu has appended.
void DefaultItems(Window& w) {
    w.systemMenuItems.clear();
    w.systemMenuItems.push_back(MenuItem{SC_CLOSE, "&Close", false, false});
}
}  // namespace

void CreateSystemMenu(Window& w) {
    w.systemMenu = NewHandle();
    DefaultItems(w);
}

}  // namespace win::user_detail

namespace win {

using namespace user_detail;

HMENU GetSystemMenu(HWND h, bool revert) {
    Window* w = Find(h);
    if (w == nullptr || w->systemMenu == 0) {
        return 0;
    }
    // A revert gives 0, just as a failure does. The menu handle itself stays valid, and a call
    // without revert returns it.
    if (revert) {
        DefaultItems(*w);
        return 0;
    }
    return w->systemMenu;
}

// Handles only MF_APPEND, so the position argument is ignored. The menu handle leads to its
// window, which holds the items.
bool ChangeMenu(HMENU menu, UINT, std::string_view text, UINT id, UINT flags) {
    auto& m = Manager();
    auto it = m.menus.find(menu);
    if (it == m.menus.end() || (flags & MF_APPEND) == 0) {
        return false;
    }
    Window* w = Find(it->second);
    if (w == nullptr) {
        return false;
    }
    MenuItem item;
    if ((flags & MF_SEPARATOR) != 0) {
        // Id and text are left unset, even if the caller passed them.
        item.separator = true;
    } else {
        item.id = id;
        item.text = std::string(text);
        item.grayed = (flags & MF_GRAYED) != 0;
    }
    w->systemMenuItems.push_back(std::move(item));
    return true;
}

}  // namespace win
