/*
 * Sorts the directories into mandatory, chosen and not chosen, and switches a row of the main
 * window between its edit field and a grey text. The state is kept in the directory records, where
 * the options dialog later reads and changes it, calling the same switch for each row that
 * changes.
 */
#include "install/control/optional_directories.h"

#include <string>

#include "install/resources/resources.h"
#include "install/script/directories.h"

namespace install {

namespace {

constexpr std::size_t kRowTextSize = 99;  // the edit's text: at most 98 characters
constexpr int kTextInsetX = 4;
constexpr int kTextInsetY = 3;
constexpr int kTextInsetHeight = 4;

}  // namespace

int SetupOptionalDirectories(InstallerState& st, win::HWND window) {
    const bool reinstall = st.reinstallMode;
    const bool runtime = st.runtimeMode;
    int optional = 0;
    DirectoryRecord d;
    for (int i = 0; GetDirectory(st.script, d, i); ++i) {
        // The "No" options are tested before the "Yes" ones and win over them. The runtime options
        // add to those for a new installation or reinstallation: in runtime mode, NewOptionalYes
        // together with RuntimeOptionalNo gives not chosen.
        if ((reinstall && d.Options.has(DirOption::ReinstallOptionalNo)) ||
            (!reinstall && d.Options.has(DirOption::NewOptionalNo)) ||
            (runtime && d.Options.has(DirOption::RuntimeOptionalNo))) {
            ShowDirectoryEditable(window, i, false);
            d.OptionalState = kOptionalNotChosen;
        } else if ((reinstall && d.Options.has(DirOption::ReinstallOptionalYes)) ||
                   (!reinstall && d.Options.has(DirOption::NewOptionalYes)) ||
                   (runtime && d.Options.has(DirOption::RuntimeOptionalYes))) {
            d.OptionalState = kOptionalChosen;
        } else {
            d.OptionalState = kMandatory;
        }
        PutDirectory(st.script, d, i);
        if (d.OptionalState != kMandatory) {
            ++optional;
        }
    }
    if (optional == 0) {
        win::EnableWindow(win::GetDlgItem(window, ID_OPTIONS), false);
    }
    // StartInstaller ends the program on 0, so going on needs a nonzero result.
    return 1;
}

void ShowDirectoryEditable(win::HWND window, int index, bool editable) {
    win::EnableWindow(win::GetDlgItem(window, ID_DIRLABEL + index), editable);
    const win::HWND edit = win::GetDlgItem(window, ID_DIREDIT + index);
    win::RECT r;
    win::GetWindowRect(edit, r);
    win::POINT topLeft{r.left, r.top};
    win::POINT bottomRight{r.right, r.bottom};
    win::ScreenToClient(window, topLeft);
    win::ScreenToClient(window, bottomRight);
    const int width = bottomRight.x - topLeft.x;
    const int height = bottomRight.y - topLeft.y;

    if (editable) {
        for (int id : {ID_DIRTEXT + index, ID_DIRFRAME + index}) {
            if (win::HWND child = win::GetDlgItem(window, id); child != 0) {
                win::DestroyWindow(child);
            }
        }
        win::EnableWindow(edit, true);
        win::ShowWindow(edit, win::SW_SHOW);
        return;
    }
    win::EnableWindow(edit, false);
    win::ShowWindow(edit, win::SW_HIDE);
    // The hidden field keeps its path; this copy of at most 98 characters is only for display.
    const std::string text = win::GetWindowText(edit, kRowTextSize);
    win::CreateWindow("static", "", win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER, topLeft.x,
                      topLeft.y, width, height, window, ID_DIRFRAME + index, 0);
    const win::HWND grey =
        win::CreateWindow("static", text, win::WS_CHILD | win::WS_VISIBLE, topLeft.x + kTextInsetX,
                          topLeft.y + kTextInsetY, width - 2 * kTextInsetX,
                          height - kTextInsetHeight, window, ID_DIRTEXT + index, 0);
    // A disabled static control draws its text in grey.
    win::EnableWindow(grey, false);
}

}  // namespace install
