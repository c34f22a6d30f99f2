// The button control: push buttons, check boxes, radio buttons and group boxes.
#include "platform/user/window_manager_impl.h"

namespace win::user_detail {

// The kind is a number held in the low four style bits, not a set of flags, so callers compare it
// for equality. The number means a button kind only when the window is a button, which is why the
// tests below look at builtin as well.
uint32_t ButtonKind(const Window& w) {
    return w.style & 0xF;
}

bool IsPushButton(const Window& w) {
    return w.builtin == Builtin::Button &&
           (ButtonKind(w) == BS_PUSHBUTTON || ButtonKind(w) == BS_DEFPUSHBUTTON);
}

bool IsRadioButton(const Window& w) {
    return w.builtin == Builtin::Button &&
           (ButtonKind(w) == BS_RADIOBUTTON || ButtonKind(w) == BS_AUTORADIOBUTTON);
}

namespace {

// Decides which buttons answer BM_GETCHECK and BM_SETCHECK with a real state; push buttons and
// group boxes have none.
bool HasCheck(const Window& w) {
    uint32_t kind = ButtonKind(w);
    return w.builtin == Builtin::Button && (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX ||
                                            kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON);
}

// Unchecks the other automatic radio buttons of the button's group (the siblings from the
// nearest WS_GROUP control at or before it up to the next WS_GROUP control).
void UncheckGroupOthers(HWND button) {
    Window* b = Find(button);
    Window* p = b == nullptr ? nullptr : Find(b->parent);
    if (p == nullptr) {
        return;
    }
    const std::vector<HWND>& list = p->children;
    std::size_t at = 0;
    while (at < list.size() && list[at] != button) {
        ++at;
    }
    if (at == list.size()) {
        return;
    }
    // Walks back to the start of the group. With siblings A (WS_GROUP), B, C, D (WS_GROUP) and
    // button C, begin goes from 2 to 0 and the loop below stops at D. Without any WS_GROUP before
    // it the group starts at the first child.
    std::size_t begin = at;
    while (begin > 0) {
        Window* c = Find(list[begin]);
        if (c != nullptr && (c->style & WS_GROUP) != 0) {
            break;
        }
        --begin;
    }
    for (std::size_t i = begin; i < list.size(); ++i) {
        Window* c = Find(list[i]);
        if (c == nullptr) {
            continue;
        }
        // The control at begin may carry WS_GROUP itself, so only a later one ends the group.
        if (i > begin && (c->style & WS_GROUP) != 0) {
            break;
        }
        if (list[i] != button && c->builtin == Builtin::Button &&
            ButtonKind(*c) == BS_AUTORADIOBUTTON) {
            c->check = BST_UNCHECKED;
        }
    }
}

}  // namespace

// The command carries the control's id in wParam, and the button's handle and BN_CLICKED in the
// low and high words of lParam.
void NotifyClicked(HWND button) {
    Window* b = Find(button);
    if (b == nullptr || b->parent == 0) {
        return;
    }
    Send(b->parent, WM_COMMAND, static_cast<WPARAM>(b->id), MAKELPARAM(button, BN_CLICKED));
}

void PressButton(HWND button) {
    Window* b = Find(button);
    if (b == nullptr || b->builtin != Builtin::Button) {
        return;
    }
    // The check changes before the parent is told, so a handler that asks for the state sees the
    // new one. Plain check boxes and radio buttons only notify; their program sets the check.
    switch (ButtonKind(*b)) {
        case BS_GROUPBOX:
            return;
        case BS_AUTOCHECKBOX:
            b->check = b->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
            break;
        case BS_AUTORADIOBUTTON:
            b->check = BST_CHECKED;
            UncheckGroupOthers(button);
            break;
        default:
            break;
    }
    NotifyClicked(button);
}

LRESULT ButtonWndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    Window* b = Find(h);
    if (b == nullptr) {
        return 0;
    }
    switch (msg) {
        case WM_GETDLGCODE:
            switch (ButtonKind(*b)) {
                case BS_PUSHBUTTON:
                    return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
                case BS_DEFPUSHBUTTON:
                    return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
                case BS_RADIOBUTTON:
                case BS_AUTORADIOBUTTON:
                    return DLGC_BUTTON | DLGC_RADIOBUTTON;
                case BS_GROUPBOX:
                    return DLGC_STATIC;
                default:
                    return DLGC_BUTTON;
            }
        case BM_GETCHECK:
            return HasCheck(*b) ? static_cast<LRESULT>(b->check) : 0;
        case BM_SETCHECK:
            if (HasCheck(*b)) {
                b->check = w != 0 ? BST_CHECKED : BST_UNCHECKED;
            }
            return 0;
        case BM_SETSTYLE:
            // Swaps the kind and keeps the other style bits.
            b->style = (b->style & ~0xFu) | (w & 0xFu);
            return 0;
        case WM_LBUTTONDOWN:
            // Pressing the mouse button only moves the focus; the click itself comes with the
            // release.
            if (ButtonKind(*b) != BS_GROUPBOX) {
                SetFocus(h);
            }
            return 0;
        case WM_LBUTTONUP:
            PressButton(h);
            return 0;
        case WM_KEYDOWN:
            if (w == VK_SPACE) {
                PressButton(h);
                return 0;
            }
            return GenericDefault(h, msg, w, l);
        default:
            return GenericDefault(h, msg, w, l);
    }
}

}  // namespace win::user_detail
