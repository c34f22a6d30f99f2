// Dialogs made from templates: modeless and modal dialogs, the modal loop, the dialog class's
// default handling and the dialog item helpers.
//
// Controls of a template are made child windows and visible, as the resource compiler makes
// every control statement; other style bits come from the template as written.
#include "platform/user/window_manager_impl.h"

namespace win::user_detail {

namespace {

// Keeps the count of running modal loops right even when a front end unwinds the stack.
class ModalScope {
  public:
    // The count and the stack grow together here and shrink together in the destructor, so nested
    // loops must end in reverse order.
    explicit ModalScope(HWND dialog) {
        auto& m = Manager();
        ++m.modalDepth;
        m.modalStack.push_back(dialog);
    }
    ~ModalScope() {
        auto& m = Manager();
        --m.modalDepth;
        if (!m.modalStack.empty()) {
            m.modalStack.pop_back();
        }
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

// Makes the dialog, its controls, and sends WM_INITDIALOG. A modal dialog disables its owner
// first and says so in ownerDisabled (the caller enables it again).
HWND MakeDialog(HINSTANCE instance, std::string_view templateName, HWND owner, DLGPROC proc,
                LPARAM initParam, WindowProp initial, bool modal, bool* ownerDisabled = nullptr) {
    const DialogTemplate* t = FindTemplate(templateName);
    if (t == nullptr) {
        return 0;
    }
    Window* ownerWindow = Find(owner);
    std::string className = t->className.empty() ? std::string(kDialogClassName) : t->className;
    // The window starts hidden whatever the template says, so that its controls exist and
    // WM_INITDIALOG has run before it shows. The template's WS_VISIBLE is looked at again at the
    // end for a modeless dialog; a modal one is shown by RunModalLoop.
    uint32_t style = t->style & ~(WS_VISIBLE | WS_CHILD);
    int width = t->cx * kDialogUnitX;
    // WS_CAPTION is a mask of more than one bit, hence the comparison with the whole mask: a
    // border alone adds no caption height.
    int height = t->cy * kDialogUnitY + ((style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0);
    POINT origin;
    if (ownerWindow != nullptr) {
        origin = ClientOrigin(*ownerWindow);
    }
    // The default position stays CW_USEDEFAULT for CreateWindow to place on the screen.
    int x = t->x == CW_USEDEFAULT ? CW_USEDEFAULT : origin.x + t->x * kDialogUnitX;
    int y = t->y == CW_USEDEFAULT ? CW_USEDEFAULT : origin.y + t->y * kDialogUnitY;
    HWND h = CreateWindowInternal(className, t->caption, style, x, y, width, height,
                                  ownerWindow != nullptr ? owner : 0, 0, instance, true, initial);
    Window* w = Find(h);
    if (w == nullptr) {
        return 0;
    }
    w->templateName = t->name;
    w->modal = modal;
    // The flag is set just when this call did the disabling. An owner that was already disabled,
    // say by an outer modal dialog, stays so when this one ends.
    if (modal && ownerDisabled != nullptr && ownerWindow != nullptr && IsWindowEnabled(owner)) {
        EnableWindow(owner, false);
        *ownerDisabled = true;
    }
    // proc is kept just for the built-in dialog class, whose DialogWndProc calls it; with another
    // class it is dropped.
    if (w->builtin == Builtin::Dialog) {
        w->dialogProc = proc;
    }
    for (const ControlTemplate& c : t->controls) {
        HWND control = CreateWindowInternal(
            c.className, c.text, c.style | WS_CHILD | WS_VISIBLE, c.x * kDialogUnitX,
            c.y * kDialogUnitY, c.cx * kDialogUnitX, c.cy * kDialogUnitY, h, c.id, instance, false);
        // The dialog may be gone after a control was made, so it is looked up by its handle again
        // rather than through the old pointer.
        w = Find(h);
        if (w == nullptr) {
            return 0;
        }
        // One control that fails takes the whole dialog with it. The owner may be disabled by now;
        // RunModalDialog enables it again on the 0 returned here.
        if (control == 0) {
            DestroyWindow(h);
            return 0;
        }
        Window* cw = Find(control);
        // The first BS_DEFPUSHBUTTON in template order sets defaultId; later ones do not replace
        // it. FocusChangedInDialog and PressDefault go back to this id, since the style bits
        // themselves move with the focus.
        if (w->defaultId == 0 && cw != nullptr && cw->builtin == Builtin::Button &&
            ButtonKind(*cw) == BS_DEFPUSHBUTTON) {
            w->defaultId = c.id;
        }
    }
    HWND first = FirstTabStop(h);
    // A nonzero answer asks for the focus on the first tab stop; 0 leaves the focus as the dialog
    // procedure set it. The procedure may also have destroyed the dialog or that control, so both
    // are looked up again.
    LRESULT wantsFocus = Send(h, WM_INITDIALOG, first, initParam);
    w = Find(h);
    if (w == nullptr) {
        return 0;
    }
    if (wantsFocus != 0 && Find(first) != nullptr) {
        if ((w->style & WS_VISIBLE) != 0) {
            FocusByKeyboard(first);  // an edit's whole text selected, as by Tab
        } else {
            w->savedFocus = first;  // given when the dialog is shown and activated
        }
    }
    if (!modal && (t->style & WS_VISIBLE) != 0) {
        ShowWindow(h, SW_SHOW);
    }
    return IsWindow(h) ? h : 0;
}

// Makes a modal dialog and runs its loop; the owner is disabled meanwhile.
int RunModalDialog(HINSTANCE instance, std::string_view templateName, HWND owner,
                   DLGPROC dialogProc, LPARAM initParam, WindowProp initial) {
    // A child window given as owner stands for its top-level window, which is the one to be
    // disabled.
    HWND ownerTop = TopLevelOf(owner);
    bool disabledOwner = false;
    HWND h = MakeDialog(instance, templateName, ownerTop, dialogProc, initParam, initial, true,
                        &disabledOwner);
    if (h == 0) {
        if (disabledOwner && IsWindow(ownerTop)) {
            EnableWindow(ownerTop, true);
        }
        return -1;
    }
    // Runs on return and on unwinding alike. The owner must be enabled before the dialog is
    // hidden, or it could not take the activation back. The dialog may already have been destroyed
    // while its loop ran, hence the check.
    struct Cleanup {
        HWND dialog, owner;
        bool enableOwner;
        ~Cleanup() {
            if (enableOwner && IsWindow(owner)) {
                EnableWindow(owner, true);
            }
            if (IsWindow(dialog)) {
                ShowWindow(dialog, SW_HIDE);  // hands the activation back to the owner
                DestroyWindow(dialog);
            }
        }
    } cleanup{h, ownerTop, disabledOwner};
    return RunModalLoop(h);
}

// Gives the focus back to the control that last had it in the dialog, or the first tab stop;
// an edit given the focus so has its whole text selected, as by Tab.
void RestoreDialogFocus(HWND h) {
    auto& m = Manager();
    Window* w = Find(h);
    if (w == nullptr || (m.focus != 0 && m.focus != h && IsDescendant(h, m.focus))) {
        return;
    }
    HWND target = w->savedFocus;
    // The saved control may have been destroyed, hidden or disabled since; then the first tab stop
    // takes its place.
    if (Find(target) == nullptr || !IsDescendant(h, target) || target == h ||
        !VisibleWithParents(target) || !EnabledWithParents(target)) {
        target = FirstTabStop(h);
    }
    if (target != 0) {
        FocusByKeyboard(target);
    }
}

}  // namespace

// Looks at the controls' own style bits and not at the dialog's, so it finds the control while the
// dialog is still hidden, as MakeDialog needs. Gives 0 when no control qualifies.
HWND FirstTabStop(HWND dialog) {
    Window* d = Find(dialog);
    if (d == nullptr) {
        return 0;
    }
    for (HWND c : d->children) {
        Window* cw = Find(c);
        if (cw != nullptr && (cw->style & WS_TABSTOP) != 0 && (cw->style & WS_VISIBLE) != 0 &&
            (cw->style & WS_DISABLED) == 0) {
            return c;
        }
    }
    return 0;
}

HWND DialogOf(HWND control) {
    Window* c = Find(control);
    if (c == nullptr) {
        return 0;
    }
    Window* p = Find(c->parent);
    return p != nullptr && p->isDialog ? p->handle : 0;
}

// Moves the default button along with the focus. With defaultId at OK, going to Cancel makes
// Cancel the BS_DEFPUSHBUTTON and OK a plain one; going on to an edit makes OK the default again.
void FocusChangedInDialog(HWND focus) {
    HWND dialog = DialogOf(focus);
    Window* d = Find(dialog);
    Window* f = Find(focus);
    if (d == nullptr || f == nullptr) {
        return;
    }
    d->savedFocus = focus;
    // A push button with the focus is the default one; else the dialog's own default is.
    HWND newDefault = 0;
    if (IsPushButton(*f)) {
        newDefault = focus;
    } else if (d->defaultId != 0) {
        newDefault = GetDlgItem(dialog, d->defaultId);
    }
    for (HWND c : d->children) {
        Window* cw = Find(c);
        if (cw == nullptr || !IsPushButton(*cw)) {
            continue;
        }
        uint32_t kind = c == newDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        // The low four bits of a button's style hold its kind; the others, such as WS_TABSTOP,
        // must stay.
        cw->style = (cw->style & ~0xFu) | kind;
    }
}

LRESULT DialogDefault(HWND h, UINT msg, WPARAM w, LPARAM l) {
    auto& m = Manager();
    Window* d = Find(h);
    if (d == nullptr) {
        return 0;
    }
    switch (msg) {
        case WM_INITDIALOG:
            return 0;
        case WM_CLOSE:
            if (d->builtin == Builtin::Dialog) {
                // The platform's dialogs treat closing as Cancel.
                HWND cancel = GetDlgItem(h, IDCANCEL);
                // A disabled Cancel button blocks closing, but a dialog without one still gets the
                // command, with 0 as the control.
                if (cancel != 0 && !IsWindowEnabled(cancel)) {
                    return 0;
                }
                Send(h, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel, BN_CLICKED));
            } else {
                DestroyWindow(h);
            }
            return 0;
        case WM_SYSCOMMAND:
            if ((w & 0xFFF0) == SC_CLOSE) {
                Send(h, WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_ACTIVATE:
            if (w != 0) {
                RestoreDialogFocus(h);
            } else if (m.focus != 0 && IsDescendant(h, m.focus) && m.focus != h) {
                // A focus nested deeper than a direct child is recorded here; FocusChangedInDialog
                // passes over it, because DialogOf looks just one level up.
                d->savedFocus = m.focus;
            }
            return 0;
        case WM_SETFOCUS:
            RestoreDialogFocus(h);
            return 0;
        case WM_GETDLGCODE:
            return 0;
        default:
            return GenericDefault(h, msg, w, l);
    }
}

LRESULT DialogWndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    Window* d = Find(h);
    if (d == nullptr) {
        return 0;
    }
    if (DLGPROC proc = d->dialogProc) {
        // A nonzero result is final and becomes the message's result; 0 means not handled and
        // leads to DialogDefault. The procedure may destroy the dialog, so DialogDefault looks it
        // up again from the handle.
        BOOL handled = proc(h, msg, w, l);
        if (handled != 0) {
            return handled;
        }
    }
    return DialogDefault(h, msg, w, l);
}

int RunModalLoop(HWND dialog) {
    ModalScope scope(dialog);
    Window* d = Find(dialog);
    if (d == nullptr) {
        return 0;
    }
    if (!d->endRequested) {
        ShowWindow(dialog, SW_SHOW);
    }
    for (;;) {
        // Each message may end or destroy the dialog, so both are checked before GetMessage waits
        // for the next. A dialog that was destroyed gives 0, even when EndDialog had set a result.
        d = Find(dialog);
        if (d == nullptr) {
            return 0;
        }
        if (d->endRequested) {
            return d->endResult;
        }
        MSG msg;
        if (!GetMessage(msg)) {
            // The quit message ends the dialog and goes on to the loop outside.
            PostQuitMessage(msg.wParam);
            return 0;
        }
        // What IsDialogMessage answers true for is already dealt with; a false leaves the message
        // to this loop, as for windows outside the dialog.
        if (!IsDialogMessage(dialog, msg)) {
            TranslateMessage(msg);
            DispatchMessage(msg);
        }
    }
}

}  // namespace win::user_detail

namespace win {

using namespace user_detail;

HWND CreateDialog(HINSTANCE instance, std::string_view templateName, HWND owner,
                  DLGPROC dialogProc) {
    return MakeDialog(instance, templateName, owner, dialogProc, 0, {}, false);
}

HWND CreateDialog(HINSTANCE instance, std::string_view templateName, HWND owner, DLGPROC dialogProc,
                  WindowProp initial) {
    return MakeDialog(instance, templateName, owner, dialogProc, 0, initial, false);
}

int DialogBox(HINSTANCE instance, std::string_view templateName, HWND owner, DLGPROC dialogProc) {
    return DialogBoxParam(instance, templateName, owner, dialogProc, 0);
}

int DialogBox(HINSTANCE instance, std::string_view templateName, HWND owner, DLGPROC dialogProc,
              WindowProp initial) {
    return RunModalDialog(instance, templateName, owner, dialogProc, 0, initial);
}

int DialogBoxParam(HINSTANCE instance, std::string_view templateName, HWND owner,
                   DLGPROC dialogProc, LPARAM initParam) {
    return RunModalDialog(instance, templateName, owner, dialogProc, initParam, {});
}

bool EndDialog(HWND dialog, int result) {
    Window* d = Find(dialog);
    if (d == nullptr || !d->isDialog) {
        return false;
    }
    // The dialog is just marked here; RunModalLoop sees the mark after the current message, and
    // its caller destroys the window. This call closes nothing itself, a modeless dialog included.
    // A second call replaces the result of the first.
    d->endRequested = true;
    d->endResult = result;
    return true;
}

std::string DialogTemplateName(HWND h) {
    Window* w = Find(h);
    return w == nullptr ? std::string() : w->templateName;
}

HWND GetDlgItem(HWND dialog, int id) {
    Window* d = Find(dialog);
    if (d == nullptr) {
        return 0;
    }
    for (HWND c : d->children) {
        Window* cw = Find(c);
        if (cw != nullptr && cw->id == id) {
            return c;
        }
    }
    return 0;
}

std::string GetDlgItemText(HWND dialog, int id, std::size_t size) {
    return GetWindowText(GetDlgItem(dialog, id), size);
}

bool SetDlgItemText(HWND dialog, int id, std::string_view text) {
    return SetWindowText(GetDlgItem(dialog, id), text);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM w, LPARAM l) {
    HWND item = GetDlgItem(dialog, id);
    return item == 0 ? 0 : Send(item, msg, w, l);
}

bool CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (item == 0) {
        return false;
    }
    Send(item, BM_SETCHECK, static_cast<WPARAM>(check), 0);
    return true;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item == 0 ? 0 : static_cast<UINT>(Send(item, BM_GETCHECK, 0, 0));
}

bool CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
    Window* d = Find(dialog);
    if (d == nullptr) {
        return false;
    }
    // A copy, because a message sent in the loop may change the dialog's list of children.
    std::vector<HWND> children = d->children;
    for (HWND c : children) {
        Window* cw = Find(c);
        // Children of any kind with an id in the range get the message, so other controls must
        // keep out of it. With 10, 12 and 11, button 11 is checked while 10 and 12 are cleared.
        if (cw != nullptr && cw->id >= firstId && cw->id <= lastId) {
            Send(c, BM_SETCHECK, cw->id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    return true;
}

bool MapDialogRect(HWND dialog, RECT& rect) {
    if (Find(dialog) == nullptr) {
        return false;
    }
    rect.left = Clamp16(rect.left * kDialogUnitX);
    rect.right = Clamp16(rect.right * kDialogUnitX);
    rect.top = Clamp16(rect.top * kDialogUnitY);
    rect.bottom = Clamp16(rect.bottom * kDialogUnitY);
    return true;
}

}  // namespace win
