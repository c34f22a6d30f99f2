// The keyboard interface of dialogs: Tab and Shift-Tab over tab stops, arrows within a group,
// Enter (the default push button), Escape (Cancel) and mnemonics. IsDialogMessage serves both
// the programs' modeless dialogs and the platform's modal loop.
//
// WM_GETDLGCODE of the focus control decides what it keeps: DLGC_WANTTAB keeps Tab,
// DLGC_WANTARROWS the arrows, DLGC_WANTALLKEYS every key but Tab (Enter and Escape included),
// DLGC_WANTCHARS the characters (no plain-letter mnemonics then).
#include <cctype>

#include "platform/user/window_manager_impl.h"

namespace win::user_detail {

namespace {

bool Usable(const Window& w) {
    return (w.style & WS_VISIBLE) != 0 && (w.style & WS_DISABLED) == 0;
}

// The direct child of the dialog that holds h (h itself when it is one).
HWND ChildOfDialog(HWND dialog, HWND h) {
    // Climbs from a window nested in a control, however deep, to that control. Gives 0 for the
    // dialog itself and for windows outside it.
    for (Window* w = Find(h); w != nullptr; w = Find(w->parent)) {
        if (w->parent == dialog) {
            return w->handle;
        }
    }
    return 0;
}

// Gives the list's size when h is absent; callers test for that.
std::size_t IndexOf(const std::vector<HWND>& list, HWND h) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == h) {
            return i;
        }
    }
    return list.size();
}

// The radio button of h's group that is checked, else h.
HWND CheckedOfGroup(HWND dialog, HWND h);

HWND NextTabStop(HWND dialog, HWND from, bool backwards) {
    Window* d = Find(dialog);
    if (d == nullptr || d->children.empty()) {
        return 0;
    }
    const std::vector<HWND>& list = d->children;
    std::size_t n = list.size();
    std::size_t start = IndexOf(list, from);
    if (start == n) {
        // A start that is not in the list is placed so that the first step lands on the first
        // control, or on the last when going backwards.
        start = backwards ? 0 : n - 1;
    }
    // The last step comes back to the start, so a lone tab stop finds itself. Adding n keeps the
    // unsigned index from going below 0: with n = 4 and start = 1, going backwards visits 0, 3, 2,
    // 1.
    for (std::size_t step = 1; step <= n; ++step) {
        std::size_t i = backwards ? (start + n - step % n) % n : (start + step) % n;
        Window* c = Find(list[i]);
        if (c != nullptr && Usable(*c) && (c->style & WS_TABSTOP) != 0) {
            return list[i];
        }
    }
    return 0;
}

// The controls of the group that holds h: from the control with WS_GROUP at or before it up
// to the next one with WS_GROUP.
std::vector<HWND> GroupOf(HWND dialog, HWND h) {
    std::vector<HWND> group;
    Window* d = Find(dialog);
    if (d == nullptr) {
        return group;
    }
    const std::vector<HWND>& list = d->children;
    std::size_t at = IndexOf(list, h);
    if (at == list.size()) {
        return group;
    }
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
        // The group's own first control must not end it. With WS_GROUP on controls 0, 3 and 6,
        // starting from 4 gives 3, 4 and 5.
        if (i > begin && c != nullptr && (c->style & WS_GROUP) != 0) {
            break;
        }
        group.push_back(list[i]);
    }
    return group;
}

HWND CheckedOfGroup(HWND dialog, HWND h) {
    Window* w = Find(h);
    if (w == nullptr || !IsRadioButton(*w)) {
        return h;
    }
    for (HWND c : GroupOf(dialog, h)) {
        Window* cw = Find(c);
        // Tab thus enters a group of radio buttons at the chosen one; a checked button that is
        // hidden or disabled is passed over.
        if (cw != nullptr && IsRadioButton(*cw) && Usable(*cw) && cw->check == BST_CHECKED) {
            return c;
        }
    }
    return h;
}

void TabTo(HWND dialog, HWND focusChild, bool backwards) {
    HWND next = NextTabStop(dialog, focusChild, backwards);
    if (next != 0) {
        FocusByKeyboard(CheckedOfGroup(dialog, next));
    }
}

void ArrowTo(HWND dialog, HWND focusChild, bool backwards) {
    std::vector<HWND> group = GroupOf(dialog, focusChild);
    std::size_t n = group.size();
    std::size_t at = IndexOf(group, focusChild);
    if (n == 0 || at == n) {
        return;
    }
    // Wraps round within the group and stops before coming back to the start, so a lone control
    // keeps the focus and is not pressed.
    for (std::size_t step = 1; step < n; ++step) {
        std::size_t i = backwards ? (at + n - step) % n : (at + step) % n;
        Window* c = Find(group[i]);
        if (c == nullptr || !Usable(*c)) {
            continue;
        }
        HWND target = group[i];
        FocusByKeyboard(target);
        // A radio button reached with the arrows is chosen.
        if (Window* t = Find(target); t != nullptr && IsRadioButton(*t)) {
            PressButton(target);
        }
        return;
    }
}

void SendCommand(HWND dialog, int id, HWND control) {
    Send(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(control, BN_CLICKED));
}

void PressDefault(HWND dialog, HWND focusChild) {
    Window* f = Find(focusChild);
    // A focused push button takes Enter itself; when disabled it swallows the key and the default
    // button is not tried.
    if (f != nullptr && IsPushButton(*f)) {
        if (Usable(*f)) {
            SendCommand(dialog, f->id, focusChild);
        }
        return;
    }
    Window* d = Find(dialog);
    int id = d != nullptr && d->defaultId != 0 ? d->defaultId : IDOK;
    HWND button = GetDlgItem(dialog, id);
    if (button != 0 && !IsWindowEnabled(button)) {
        return;
    }
    // The command goes out even when the dialog has no button with this id; the control is 0 then.
    SendCommand(dialog, id, button);
}

void PressCancel(HWND dialog) {
    HWND button = GetDlgItem(dialog, IDCANCEL);
    if (button != 0 && !IsWindowEnabled(button)) {
        return;
    }
    SendCommand(dialog, IDCANCEL, button);
}

// The mnemonic of a text: the character after a single '&' (upper-cased), 0 when none.
char MnemonicOf(std::string_view text) {
    // "Save && E&xit" gives 'X': the pair stands for a plain '&' and is stepped over whole. A '&'
    // at the very end has no character after it and counts for nothing.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
        }
    }
    return 0;
}

bool HasMnemonics(const Window& w) {
    if (w.builtin == Builtin::Static) {
        // The low four bits are the kind of static; kinds up to SS_RIGHT are texts, so frames and
        // icons have no mnemonic.
        return (w.style & SS_NOPREFIX) == 0 && (w.style & 0xF) <= SS_RIGHT;
    }
    return w.builtin == Builtin::Button;
}

// Acts on the control whose text has the mnemonic c; false when none has it.
bool Mnemonic(HWND dialog, HWND focusChild, char c) {
    Window* d = Find(dialog);
    // MnemonicOf gives 0 for a text without a mnemonic, so a c of 0 would match such controls.
    if (d == nullptr || c == 0) {
        return false;
    }
    char key = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A copy, since focus changes and commands sent below may alter the dialog's children.
    std::vector<HWND> list = d->children;
    std::size_t n = list.size();
    std::size_t start = IndexOf(list, focusChild);
    if (start == n) {
        start = n - 1;
    }
    // The search begins after the focus and reaches the focused control last, so check boxes that
    // share a mnemonic are reached in turn.
    for (std::size_t step = 1; step <= n; ++step) {
        std::size_t i = (start + step) % n;
        Window* cw = Find(list[i]);
        if (cw == nullptr || !Usable(*cw) || !HasMnemonics(*cw) || MnemonicOf(cw->text) != key) {
            continue;
        }
        HWND control = list[i];
        if (cw->builtin == Builtin::Static || ButtonKind(*cw) == BS_GROUPBOX) {
            // A label hands the focus to the control after it.
            for (std::size_t j = i + 1; j < n; ++j) {
                // The search for the labelled control does not wrap and asks for no WS_TABSTOP.
                // When none follows, the key still counts as used.
                Window* next = Find(list[j]);
                if (next != nullptr && Usable(*next) && next->builtin != Builtin::Static &&
                    !(next->builtin == Builtin::Button && ButtonKind(*next) == BS_GROUPBOX)) {
                    FocusByKeyboard(list[j]);
                    break;
                }
            }
        } else if (IsPushButton(*cw)) {
            // A push button acts without taking the focus; a check box or radio button takes it
            // first and is then pressed.
            SendCommand(dialog, cw->id, control);
        } else {
            SetFocus(control);
            PressButton(control);
        }
        return true;
    }
    return false;
}

}  // namespace

void FocusByKeyboard(HWND control) {
    SetFocus(control);
    // Controls that report DLGC_HASSETSEL, such as edits, get their text selected. The edit cuts
    // the end down to its length: a text of 12 characters is selected from 0 to 12.
    if ((Send(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0) {
        Send(control, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    }
}

}  // namespace win::user_detail

namespace win {

using namespace user_detail;

bool IsDialogMessage(HWND dialog, MSG& msg) {
    auto& m = Manager();
    Window* d = Find(dialog);
    // False leaves the message to the caller; true means it is done with, either acted on here or
    // already dispatched by passOn, and must not be dispatched again.
    if (d == nullptr || msg.hwnd == 0 || !IsDescendant(dialog, msg.hwnd)) {
        return false;
    }
    HWND focusChild = ChildOfDialog(dialog, m.focus);
    if (focusChild == 0) {
        focusChild = ChildOfDialog(dialog, msg.hwnd);
    }
    auto passOn = [&] {
        TranslateMessage(msg);
        DispatchMessage(msg);
        return true;
    };
    switch (msg.message) {
        case WM_KEYDOWN: {
            LRESULT code = Send(msg.hwnd, WM_GETDLGCODE, msg.wParam, 0);
            switch (msg.wParam) {
                case VK_TAB:
                    if ((code & DLGC_WANTTAB) != 0) {
                        return passOn();
                    }
                    TabTo(dialog, focusChild, m.shiftDown);
                    return true;
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN:
                    if ((code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) != 0) {
                        return passOn();
                    }
                    ArrowTo(dialog, focusChild, msg.wParam == VK_LEFT || msg.wParam == VK_UP);
                    return true;
                case VK_RETURN:
                    // A multi-line edit reports DLGC_WANTALLKEYS and so keeps Enter as a line
                    // break, and Escape too; a single-line edit lets Enter press the default
                    // button.
                    if ((code & DLGC_WANTALLKEYS) != 0) {
                        return passOn();
                    }
                    PressDefault(dialog, focusChild);
                    return true;
                case VK_ESCAPE:
                    if ((code & DLGC_WANTALLKEYS) != 0) {
                        return passOn();
                    }
                    PressCancel(dialog);
                    return true;
                default:
                    return passOn();
            }
        }
        case WM_CHAR: {
            LRESULT code = Send(msg.hwnd, WM_GETDLGCODE, msg.wParam, 0);
            // A letter or digit acts as a mnemonic on its own while the control asks for no
            // characters; typing in an edit must not press buttons.
            if ((code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) == 0 &&
                std::isalnum(static_cast<unsigned char>(msg.wParam)) != 0 &&
                Mnemonic(dialog, focusChild, static_cast<char>(msg.wParam))) {
                return true;
            }
            return passOn();
        }
        case WM_SYSCHAR:
            // Characters typed with Alt are tried as mnemonics without asking the control, so they
            // work from an edit as well.
            if (Mnemonic(dialog, focusChild, static_cast<char>(msg.wParam))) {
                return true;
            }
            return passOn();
        default:
            return passOn();
    }
}

}  // namespace win
