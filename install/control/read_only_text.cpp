/*
 * Narrows an edit control to painting, hit testing and scrolling by replacing its window
 * procedure. The InstallerState is attached as a window property before the swap, because the new
 * procedure finds the previous one through it. Listed messages go on to that previous procedure;
 * the rest end here. The line-break helper works on plain text and needs no control.
 */
#include "install/control/read_only_text.h"

namespace install {

namespace {

// Asks the dialog manager for the arrow keys alone, so Tab, Enter and Escape still work for the
// dialog.
constexpr win::LRESULT kWantArrows = 1;

// The scroll code each scrolling key sends.
bool ScrollCodeOfKey(win::WPARAM key, win::WPARAM& code) {
    switch (key) {
        case win::VK_HOME:
            code = win::SB_TOP;
            return true;
        case win::VK_END:
            code = win::SB_BOTTOM;
            return true;
        case win::VK_PRIOR:
            code = win::SB_PAGEUP;
            return true;
        case win::VK_NEXT:
            code = win::SB_PAGEDOWN;
            return true;
        case win::VK_UP:
            code = win::SB_LINEUP;
            return true;
        case win::VK_DOWN:
            code = win::SB_LINEDOWN;
            return true;
        default:
            return false;
    }
}

}  // namespace

win::LRESULT MULTILINEEDITBOXCONTROLPROC(win::HWND window, win::UINT message, win::WPARAM wParam,
                                         win::LPARAM lParam) {
    const InstallerState* st = StateOf(window);
    win::WNDPROC before = st != nullptr ? st->editProcBefore : nullptr;
    switch (message) {
        case win::WM_PAINT:
        case win::WM_ERASEBKGND:
        case win::WM_MOUSEACTIVATE:
        case win::WM_NCCALCSIZE:
        case win::WM_NCHITTEST:
        case win::WM_NCPAINT:
        case win::WM_NCMOUSEMOVE:
        case win::WM_NCLBUTTONDOWN:
        case win::WM_COMMAND:
        case win::WM_SYSCOMMAND:
        case win::WM_VSCROLL:
        case win::EM_SCROLL:
            if (before == nullptr) {
                return win::DefWindowProc(window, message, wParam, lParam);
            }
            return win::CallWindowProc(before, window, message, wParam, lParam);
        case win::WM_GETDLGCODE:
            return kWantArrows;
        case win::WM_KEYDOWN: {
            win::WPARAM code = 0;
            if (ScrollCodeOfKey(wParam, code)) {
                // The message comes back through this procedure, whose WM_VSCROLL case hands it to
                // the edit control.
                win::SendMessage(window, win::WM_VSCROLL, code, 0);
            }
            return 0;
        }
        // WM_CHAR, WM_SETFOCUS and WM_LBUTTONDOWN end here, which keeps out typing, caret and
        // selection. WM_SETTEXT ends here too, so text sent that way must arrive before the swap.
        default:
            return 0;
    }
}

void MakeReadOnlyText(InstallerState& st, win::HWND control) {
    if (control == 0) {
        return;
    }
    win::SetProp(control, kStateProperty, &st);
    // Once per control: a second call would store this procedure as its own predecessor, and
    // forwarding would never end.
    st.editProcBefore = win::SetWindowProc(control, &MULTILINEEDITBOXCONTROLPROC);
}

std::size_t ExpandLineBreaks(std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    std::size_t inserted = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // "a\rb\r\n" becomes "a\r\nb\r\n" and counts 1. A carriage return at the very end also
        // gets its line feed.
        if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) {
            out += '\n';
            ++inserted;
        }
    }
    text = std::move(out);
    return inserted;
}

}  // namespace install
