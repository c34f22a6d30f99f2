// The main window's layout: rows of unused directories removed, the controls below moved up,
// and the edit fields started right after the widest label.
#include <algorithm>

#include "install/control/main_window.h"
#include "install/resources/resources.h"
#include "install/script/directories.h"
#include "platform/gdi/gdi.h"

namespace install {

namespace {
constexpr int kRows = kMaxDirectories;
// Everything that sits under the directory rows. A control added there must be listed here too, or
// it stays behind when the others move up.
constexpr int kControlsBelowRows[] = {ID_MSGGROUP, ID_STATUS, win::IDOK,  win::IDCANCEL,
                                      ID_OPTIONS,  ID_HELP,   ID_FOOTER1, ID_FOOTER2};

// The control's rectangle in the window's client coordinates.
win::RECT ClientRectOf(win::HWND window, int id) {
    win::RECT r;
    win::GetWindowRect(win::GetDlgItem(window, id), r);
    ScreenRectToClient(window, r);
    return r;
}
}  // namespace

void ScreenRectToClient(win::HWND window, win::RECT& rect) {
    win::POINT topLeft{rect.left, rect.top};
    win::POINT bottomRight{rect.right, rect.bottom};
    win::ScreenToClient(window, topLeft);
    win::ScreenToClient(window, bottomRight);
    rect = win::RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// Takes the size before changing the top, so the control moves without being resized. The distance
// is subtracted in screen coordinates and the result converted, because MoveWindow places a child
// in its parent's client coordinates. The options dialog uses this as well.
void MoveControlUp(win::HWND window, int id, int distance) {
    win::HWND control = win::GetDlgItem(window, id);
    win::RECT r;
    win::GetWindowRect(control, r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    r.top = static_cast<int16_t>(r.top - distance);
    ScreenRectToClient(window, r);
    win::MoveWindow(control, r.left, r.top, width, height, false);
}

void LayoutMainWindow(InstallerState& st, win::HWND window) {
    const int n = DirectoryCount(st.script);
    if (n < kRows) {
        // The distance between two rows, measured before the loop below destroys any of them; row
        // 1 may be among those removed.
        const int rowHeight =
            ClientRectOf(window, ID_DIREDIT + 1).top - ClientRectOf(window, ID_DIREDIT).top;
        for (int i = n; i < kRows; ++i) {
            win::DestroyWindow(win::GetDlgItem(window, ID_DIRLABEL + i));
            win::DestroyWindow(win::GetDlgItem(window, ID_DIREDIT + i));
        }
        // Two unused rows 20 pixels apart give a shift of 40: the controls below move up by 40 and
        // the window becomes 40 shorter.
        const int shift = (kRows - n) * rowHeight;
        for (int id : kControlsBelowRows) {
            MoveControlUp(window, id, shift);
        }
        win::RECT w;
        win::GetWindowRect(window, w);
        win::MoveWindow(window, w.left, w.top, w.right - w.left, w.bottom - w.top - shift, false);
    }

    int widest = 0;
    win::HDC dc = win::GetDC(window);
    for (int i = 0; i < n; ++i) {
        DirectoryRecord d;
        if (GetDirectory(st.script, d, i)) {
            // The low word of the text extent is the width; the high word is the height.
            widest = std::max(widest, static_cast<int>(win::LOWORD(static_cast<win::LPARAM>(
                                          win::GetTextExtent(dc, Text(d.Label))))));
        }
    }
    win::ReleaseDC(window, dc);

    win::RECT label;
    win::GetWindowRect(win::GetDlgItem(window, ID_DIRLABEL), label);
    // Labels are only ever narrowed. For a label from 10 to 110 and a widest text of 70, d is 110
    // - 80 = 30: each label loses 30, and each edit field starts 30 further left and is 30 wider,
    // so its right edge stays in place.
    if (label.left + widest < label.right) {
        const int d = label.right - (label.left + widest);
        for (int i = 0; i < n; ++i) {
            win::RECT l = ClientRectOf(window, ID_DIRLABEL + i);
            win::MoveWindow(win::GetDlgItem(window, ID_DIRLABEL + i), l.left, l.top,
                            l.right - l.left - d, l.bottom - l.top, false);
            win::RECT e = ClientRectOf(window, ID_DIREDIT + i);
            win::MoveWindow(win::GetDlgItem(window, ID_DIREDIT + i), e.left - d, e.top,
                            e.right - e.left + d, e.bottom - e.top, false);
        }
    }
}

}  // namespace install
