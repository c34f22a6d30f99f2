/*
 * Adds one command to a window's system menu and runs the modal box behind it. ShowAboutBox does
 * not return until ABOUTDLGPROC ends the dialog, and its result is then the 1 passed to EndDialog.
 */
#include "install/control/about_dialog.h"

#include "install/resources/resources.h"

namespace install {

void AddAboutMenuItem(win::HWND window) {
    const win::HMENU menu = win::GetSystemMenu(window, false);
    win::ChangeMenu(menu, 0, "", 0, win::MF_APPEND | win::MF_SEPARATOR);
    win::ChangeMenu(menu, 0, "&About...", IDM_ABOUT, win::MF_APPEND | win::MF_STRING);
}

int ShowAboutBox(InstallerState& st, win::HWND window) {
    return win::DialogBox(st.instance, kAboutTemplateName, window, &ABOUTDLGPROC);
}

win::BOOL ABOUTDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                       win::LPARAM /*lParam*/) {
    switch (message) {
        case win::WM_INITDIALOG:
            return 1;
        case win::WM_COMMAND:
            // A command with another id, such as IDCANCEL from the Esc key, returns 0 and leaves
            // the box open.
            if (wParam == win::IDOK) {
                win::EndDialog(dialog, 1);
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

}  // namespace install
