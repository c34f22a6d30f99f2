// The edit control: single-line and multi-line text with a length limit, selection, read-only
// state and vertical scrolling of multi-line text.
//
// Lines of a multi-line edit end at "\r\n", "\n" or "\r". The edit shows its height / 16 lines;
// the first visible line goes from 0 to the line count minus the lines shown (never below 0).
// Typed characters that would make the text longer than the limit are refused whole; text set
// with SetWindowText is kept as it is, even beyond the limit.
#include <algorithm>

#include "platform/user/window_manager_impl.h"

namespace win::user_detail {

namespace {

bool Multiline(const Window& w) {
    return (w.style & ES_MULTILINE) != 0;
}
bool ReadOnly(const Window& w) {
    return (w.style & ES_READONLY) != 0;
}

// The number of line breaks in the first `end` characters ("\r\n" counts once).
int BreaksBefore(const std::string& text, std::size_t end) {
    int breaks = 0;
    end = std::min(end, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            ++breaks;
        } else if (text[i] == '\n') {
            ++breaks;
        }
    }
    return breaks;
}

// Ten lines with four shown give 6; three lines with four shown give 0, so short text cannot
// scroll.
int MaxFirstLine(const Window& w) {
    return std::max(0, EditLineCount(w) - EditVisibleLines(w));
}

// Scrolls to a first line (clamped); returns the number of lines moved (signed).
int ScrollTo(Window& w, int line) {
    if (!Multiline(w)) {
        return 0;
    }
    int before = w.firstLine;
    w.firstLine = std::clamp(line, 0, MaxFirstLine(w));
    return w.firstLine - before;
}

// The line that holds the caret at offset (a caret between "\r" and "\n" is on the first).
int LineOf(const Window& w, std::size_t offset) {
    return BreaksBefore(w.text, offset);
}

void KeepCaretVisible(Window& w) {
    if (!Multiline(w)) {
        return;
    }
    int line = LineOf(w, w.selEnd);
    int visible = EditVisibleLines(w);
    if (line < w.firstLine) {
        ScrollTo(w, line);
    } else if (line >= w.firstLine + visible) {
        ScrollTo(w, line - visible + 1);
    }
}

void NotifyChange(HWND h) {
    Window* w = Find(h);
    if (w == nullptr || w->parent == 0) {
        return;
    }
    Send(w->parent, WM_COMMAND, static_cast<WPARAM>(w->id), MAKELPARAM(h, EN_CHANGE));
}

// The selection as an ordered range inside the text. The stored ends may be reversed, because
// EM_SETSEL keeps them as given, so code that edits the text takes its offsets from here.
std::pair<std::size_t, std::size_t> Selection(const Window& w) {
    std::size_t a = std::min(w.selStart, w.text.size());
    std::size_t b = std::min(w.selEnd, w.text.size());
    return {std::min(a, b), std::max(a, b)};
}

// Replaces the selection with s when the limit allows; true when the text changed.
bool ReplaceSelection(Window& w, std::string_view s) {
    auto [a, b] = Selection(w);
    // Selected characters are replaced, so they do not count: 10 characters with 3 selected and 5
    // inserted make 12.
    std::size_t newLength = w.text.size() - (b - a) + s.size();
    // Deleting is exempt from the limit, so a text that was set longer than the limit can still be
    // shortened.
    if (!s.empty() && newLength > w.limit) {
        return false;
    }
    // Nothing selected and nothing to insert is not a change, which spares the parent a needless
    // EN_CHANGE.
    if (a == b && s.empty()) {
        return false;
    }
    w.text.replace(a, b - a, s);
    w.selStart = w.selEnd = a + s.size();
    KeepCaretVisible(w);
    return true;
}

// Handles one typed character. The parent hears of it only when the text changed, so a refused
// character passes silently.
void TypeChar(HWND h, char c) {
    Window* w = Find(h);
    if (w == nullptr || ReadOnly(*w)) {
        return;
    }
    bool changed = false;
    if (c == '\b') {
        auto [a, b] = Selection(*w);
        // Without a selection, Backspace first selects what it will remove and then shares the
        // deletion below. A line break goes as a pair: with the caret at 4 in "ab\r\n", from
        // becomes 3 and then 2.
        if (a == b && a > 0) {
            std::size_t from = a - 1;
            if (from > 0 && w->text[from] == '\n' && w->text[from - 1] == '\r') {
                --from;
            }
            w->selStart = from;
            w->selEnd = a;
        }
        changed = ReplaceSelection(*w, "");
    } else if (c == '\r' || c == '\n') {
        if (Multiline(*w)) {
            // A line break takes two characters of the limit, so it is refused when only one is
            // left.
            changed = ReplaceSelection(*w, "\r\n");
        }
    } else if (c == '\t') {
        if (Multiline(*w)) {
            changed = ReplaceSelection(*w, "\t");
        }
    } else if (static_cast<unsigned char>(c) >= 0x20) {
        // The unsigned comparison above lets characters from 0x80 up through; as signed values
        // they would be negative and look like control characters.
        changed = ReplaceSelection(*w, std::string_view(&c, 1));
    }
    if (changed) {
        NotifyChange(h);
    }
}

// Returns the signed number of lines moved, which EM_SCROLL reports to its sender.
LRESULT VerticalScroll(Window& w, WPARAM code, LPARAM l) {
    int page = std::max(1, EditVisibleLines(w));
    switch (code) {
        case SB_LINEUP:
            return ScrollTo(w, w.firstLine - 1);
        case SB_LINEDOWN:
            return ScrollTo(w, w.firstLine + 1);
        case SB_PAGEUP:
            return ScrollTo(w, w.firstLine - page);
        case SB_PAGEDOWN:
            return ScrollTo(w, w.firstLine + page);
        case SB_TOP:
            return ScrollTo(w, 0);
        case SB_BOTTOM:
            return ScrollTo(w, MaxFirstLine(w));
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // The position is the low word read as signed, so a negative one clamps to the first
            // line.
            return ScrollTo(w, static_cast<int16_t>(LOWORD(l)));
        default:
            return 0;
    }
}

void KeyDown(HWND h, WPARAM vk) {
    Window* w = Find(h);
    if (w == nullptr) {
        return;
    }
    auto [a, b] = Selection(*w);
    switch (vk) {
        case VK_DELETE:
            if (ReadOnly(*w)) {
                return;
            }
            // Like Backspace, Delete selects the next character, or a whole "\r\n", when nothing
            // is selected. At the end of the text the selection stays empty and ReplaceSelection
            // reports no change.
            if (a == b && b < w->text.size()) {
                std::size_t to = b + 1;
                if (w->text[b] == '\r' && to < w->text.size() && w->text[to] == '\n') {
                    ++to;
                }
                w->selStart = a;
                w->selEnd = to;
            }
            if (ReplaceSelection(*w, "")) {
                NotifyChange(h);
            }
            return;
        case VK_LEFT:
            // With a selection, Left only collapses it to its start, and Right below to its end;
            // without one the caret moves by one character.
            w->selStart = w->selEnd = a == b && a > 0 ? a - 1 : a;
            return;
        case VK_RIGHT:
            w->selStart = w->selEnd = a == b && b < w->text.size() ? b + 1 : b;
            return;
        case VK_HOME:
            w->selStart = w->selEnd = 0;
            KeepCaretVisible(*w);
            return;
        case VK_END:
            w->selStart = w->selEnd = w->text.size();
            KeepCaretVisible(*w);
            return;
        case VK_UP:
            // The vertical keys scroll the view and leave the caret where it is.
            VerticalScroll(*w, SB_LINEUP, 0);
            return;
        case VK_DOWN:
            VerticalScroll(*w, SB_LINEDOWN, 0);
            return;
        case VK_PRIOR:
            VerticalScroll(*w, SB_PAGEUP, 0);
            return;
        case VK_NEXT:
            VerticalScroll(*w, SB_PAGEDOWN, 0);
            return;
        default:
            return;
    }
}

}  // namespace

// Text without a break, even empty text, is one line, and a final break opens another: "a\r\n" has
// two.
int EditLineCount(const Window& w) {
    return BreaksBefore(w.text, w.text.size()) + 1;
}

// Only whole lines count, but at least one, so a very low edit still has a page to scroll by.
int EditVisibleLines(const Window& w) {
    return std::max(1, (w.rect.bottom - w.rect.top) / kCellHeight);
}

void EditTextReplaced(Window& w) {
    w.selStart = w.selEnd = 0;
    w.firstLine = std::clamp(w.firstLine, 0, MaxFirstLine(w));
    if (w.text.empty()) {
        w.firstLine = 0;
    }
}

LRESULT EditWndProc(HWND h, UINT msg, WPARAM wp, LPARAM l) {
    Window* w = Find(h);
    if (w == nullptr) {
        return 0;
    }
    switch (msg) {
        case WM_GETDLGCODE: {
            LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            return Multiline(*w) ? code | DLGC_WANTALLKEYS : code;
        }
        case WM_CHAR:
            TypeChar(h, static_cast<char>(wp & 0xFF));
            return 0;
        case WM_KEYDOWN:
            KeyDown(h, wp);
            return 0;
        case WM_LBUTTONDOWN: {
            // A click places the caret (after the text) and selects nothing; only the dialog
            // manager's focus selects the whole text.
            SetFocus(h);
            Window* clicked = Find(h);
            if (clicked != nullptr) {
                clicked->selStart = clicked->selEnd = clicked->text.size();
                KeepCaretVisible(*clicked);
            }
            return 0;
        }
        case EM_GETSEL: {
            auto [a, b] = Selection(*w);
            return MAKELPARAM(static_cast<uint16_t>(a), static_cast<uint16_t>(b));
        }
        case EM_SETSEL: {
            std::size_t a = LOWORD(l);
            std::size_t b = HIWORD(l);
            w->selStart = std::min(a, w->text.size());
            w->selEnd = std::min(b, w->text.size());
            return 1;
        }
        case EM_LIMITTEXT:
            w->limit = wp == 0 ? kLargestEditLimit : static_cast<std::size_t>(wp);
            return 0;
        case EM_GETLINECOUNT:
            return EditLineCount(*w);
        case EM_GETFIRSTVISIBLELINE:
            return Multiline(*w) ? w->firstLine : 0;
        case EM_LINESCROLL:
            ScrollTo(*w, w->firstLine + static_cast<int16_t>(LOWORD(l)));
            return 1;
        case EM_SCROLL: {
            if (!Multiline(*w) || wp > SB_PAGEDOWN) {
                return 0;
            }
            int moved = static_cast<int>(VerticalScroll(*w, wp, 0));
            return MAKELPARAM(static_cast<uint16_t>(static_cast<int16_t>(moved)), 1);
        }
        case WM_VSCROLL:
            VerticalScroll(*w, wp, l);
            return 0;
        default:
            return GenericDefault(h, msg, wp, l);
    }
}

}  // namespace win::user_detail
