// The read-only view of the window tree for front ends.
#include "platform/user/tree.h"

#include "platform/user/window_manager_impl.h"

namespace win::tree {

using namespace win::user_detail;

// Copies state out of the current window manager into plain values, so a result keeps describing
// the moment of the call even when windows change or go afterwards. Handles lead from one call to
// the next: a front end takes them from the lists here and passes them to View or SystemMenuItems.
std::vector<HWND> TopLevelWindows() {
    return Manager().zOrder;
}

HWND ActiveWindow() {
    return Manager().active;
}

HWND ModalWindow() {
    auto& m = Manager();
    // Searches from the back and passes over handles whose window is already gone: with 5 and 9
    // stacked and 9 destroyed, the answer is 5.
    for (auto it = m.modalStack.rbegin(); it != m.modalStack.rend(); ++it) {
        if (Find(*it) != nullptr) {
            return *it;
        }
    }
    return 0;
}

HWND FocusWindow() {
    return Manager().focus;
}

std::optional<WindowView> View(HWND h) {
    Window* w = Find(h);
    if (w == nullptr) {
        return std::nullopt;
    }
    WindowView v;
    v.handle = h;
    v.parent = w->parent;
    v.owner = w->owner;
    v.className = w->className;
    v.id = w->id;
    v.text = w->text;
    v.style = w->style;
    v.screenRect = ScreenRect(*w);
    v.visible = (w->style & WS_VISIBLE) != 0;
    v.enabled = (w->style & WS_DISABLED) == 0;
    v.focused = Manager().focus == h;
    if (w->builtin == Builtin::Button) {
        v.checked = w->check;
        // Compared as a whole value, since the button kinds are numbers and not flags:
        // BS_AUTOCHECKBOX (3) also has bit 1 set.
        v.defaultPushButton = ButtonKind(*w) == BS_DEFPUSHBUTTON;
    }
    v.templateName = w->templateName;
    v.children = w->children;
    if (w->builtin == Builtin::Edit) {
        v.textLimit = w->limit;
        // Single-line edits keep the zeros of WindowView for the line fields.
        if ((w->style & ES_MULTILINE) != 0) {
            v.firstVisibleLine = w->firstLine;
            v.lineCount = EditLineCount(*w);
            v.visibleLineCount = EditVisibleLines(*w);
        }
    }
    return v;
}

std::vector<SystemMenuItem> SystemMenuItems(HWND top) {
    std::vector<SystemMenuItem> items;
    Window* w = Find(top);
    if (w == nullptr || w->systemMenu == 0) {
        return items;
    }
    for (const MenuItem& item : w->systemMenuItems) {
        items.push_back(SystemMenuItem{item.id, item.text, item.separator, item.grayed});
    }
    return items;
}

CursorState Cursor() {
    auto& m = Manager();
    return CursorState{m.cursor, CursorId(m.cursor), m.cursorCount, m.cursorPos};
}

}  // namespace win::tree
