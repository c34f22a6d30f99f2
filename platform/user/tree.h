// The window tree as a front end sees it: read-only views of the windows, their controls, the
// system menu and the cursor. Nothing here changes a window or sends a message; a front end
// gives input only through platform/user/input.h.
//
// Every call works on the current window manager (see window_manager.h). Unknown handles give
// nullopt or empty results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/user/user.h"

namespace win::tree {

// One window as shown on the screen.
struct WindowView {
    HWND handle = 0;
    HWND parent = 0;        // 0 for a top-level window
    HWND owner = 0;         // the owner of a top-level window (a dialog's owner), else 0
    std::string className;  // "static", "edit", "button", a registered class, or "#dialog" for
                            // a dialog of the platform's own dialog class
    int id = 0;             // the control id (GetDlgCtrlID)
    std::string text;       // caption or control text, byte for byte
    uint32_t style = 0;     // WS_* and the class's own style bits
    RECT screenRect;        // GetWindowRect: screen coordinates, frame included
    bool visible = false;   // the window's own WS_VISIBLE state
    bool enabled = false;   // the window's own enabled state
    bool focused = false;   // it has the keyboard focus
    UINT checked = BST_UNCHECKED;    // buttons: BST_CHECKED when checked
    bool defaultPushButton = false;  // a push button that is currently the default
    std::string templateName;        // for a dialog: the template it was made from
    std::vector<HWND> children;      // child windows in creation (tab) order
    // Edit controls only (0 for other windows):
    std::size_t textLimit = 0;  // the EM_LIMITTEXT limit (30000 by default)
    int firstVisibleLine = 0;   // multi-line: the first line shown
    int lineCount = 0;          // multi-line: the number of lines
    int visibleLineCount = 0;   // multi-line: lines that fit (client height / 16)
};

// The top-level windows that exist, in z-order: the topmost (the active one) first.
std::vector<HWND> TopLevelWindows();
// The active top-level window (0 when none).
HWND ActiveWindow();
// The innermost modal window running its own loop: a modal dialog (0 when none). While a
// message box is shown the front end is inside AnswerBox, so boxes never appear here.
HWND ModalWindow();
// The window that has the keyboard focus (0 when none).
HWND FocusWindow();

// A view of one window; nullopt for an unknown handle.
std::optional<WindowView> View(HWND h);

// An item of a window's system menu, in menu order (Close included).
struct SystemMenuItem {
    UINT id = 0;  // the WM_SYSCOMMAND wParam (SC_CLOSE for Close); 0 for a separator
    std::string text;
    bool separator = false;
    bool grayed = false;
};
// The system menu of a top-level window; empty when it has none (no WS_SYSMENU).
std::vector<SystemMenuItem> SystemMenuItems(HWND top);

struct CursorState {
    HCURSOR cursor = 0;     // the cursor set with SetCursor (0: none)
    uint16_t cursorId = 0;  // its system id (IDC_ARROW, IDC_WAIT, IDC_IBEAM), 0 if none
    int displayCount = 0;   // the ShowCursor count; the cursor shows when it is >= 0
    POINT position;         // GetCursorPos, screen coordinates
};
CursorState Cursor();

}  // namespace win::tree
