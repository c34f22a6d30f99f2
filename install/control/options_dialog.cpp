/*
 * Lets the user choose which optional directories take part. The check boxes are filled from the
 * directory records when the dialog opens, and only OK writes them back, so Cancel drops every
 * change. OK also updates the rows of the main window behind the dialog.
 */
#include "install/control/options_dialog.h"

#include "install/control/help_dialog.h"
#include "install/control/main_window.h"
#include "install/control/optional_directories.h"
#include "install/resources/resources.h"
#include "install/resources/string_ids.h"
#include "install/script/directories.h"

namespace install {

namespace {

void InitOptions(InstallerState& st, win::HWND dialog) {
    DirectoryRecord d;
    int n = 0;
    for (; GetDirectory(st.script, d, n); ++n) {
        const int id = ID_OPTCHECK + n;
        win::SetDlgItemText(dialog, id, Text(d.Label));
        // A mandatory directory shows as checked but cannot be unchecked; one that is not chosen
        // keeps an empty box.
        if (d.OptionalState == kOptionalChosen) {
            win::CheckDlgButton(dialog, id, win::BST_CHECKED);
        } else if (d.OptionalState == kMandatory) {
            win::CheckDlgButton(dialog, id, win::BST_CHECKED);
            win::EnableWindow(win::GetDlgItem(dialog, id), false);
        }
    }
    // After the loop n is the number of directories; with a full set there is nothing to remove.
    if (n >= kMaxDirectories) {
        return;
    }
    win::RECT box;
    win::GetWindowRect(win::GetDlgItem(dialog, ID_OPTCHECK), box);
    // The height of one box serves as the row distance, which holds only while the template stacks
    // the boxes without gaps. Three unused boxes 12 high shorten the dialog by 36. The box is
    // measured before the loop below removes any.
    const int shift = (kMaxDirectories - n) * (box.bottom - box.top);
    for (int i = n; i < kMaxDirectories; ++i) {
        win::DestroyWindow(win::GetDlgItem(dialog, ID_OPTCHECK + i));
    }
    for (int id : {win::IDOK, win::IDCANCEL, ID_OPTHELP}) {
        MoveControlUp(dialog, id, shift);
    }
    win::RECT r;
    win::GetWindowRect(dialog, r);
    win::MoveWindow(dialog, r.left, r.top, r.right - r.left, r.bottom - r.top - shift, false);
}

void AcceptOptions(InstallerState& st, win::HWND dialog) {
    DirectoryRecord d;
    for (int i = 0; GetDirectory(st.script, d, i); ++i) {
        if (d.OptionalState == kMandatory) {
            continue;
        }
        const uint16_t chosen = win::IsDlgButtonChecked(dialog, ID_OPTCHECK + i) == win::BST_CHECKED
                                    ? kOptionalChosen
                                    : kOptionalNotChosen;
        // Only real changes are passed on. Calling ShowDirectoryEditable with false for a row that
        // is already grey would create a second frame and text over the first.
        if (chosen != d.OptionalState) {
            // The rows belong to the main window, so its handle is used here and not the dialog's.
            ShowDirectoryEditable(st.installerWindow, i, chosen == kOptionalChosen);
            d.OptionalState = chosen;
            PutDirectory(st.script, d, i);
        }
    }
}

}  // namespace

win::BOOL OPTIONSDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                         win::LPARAM /*lParam*/) {
    InstallerState* state = StateOf(dialog);
    if (state == nullptr) {
        return 0;
    }
    InstallerState& st = *state;
    switch (message) {
        case win::WM_INITDIALOG:
            InitOptions(st, dialog);
            return 1;
        case win::WM_COMMAND:
            switch (wParam) {
                case win::IDOK:
                    AcceptOptions(st, dialog);
                    win::EndDialog(dialog, 1);
                    return 1;
                case win::IDCANCEL:
                    win::EndDialog(dialog, 0);
                    return 1;
                case ID_OPTHELP:
                    // The text must be chosen before the help dialog runs, and it differs between
                    // a reinstallation and a new installation.
                    st.helpTextId = st.reinstallMode ? InfoMessage::HelpOptionsReinstall
                                                     : InfoMessage::HelpOptionsInstall;
                    RunHelpDialog(st, dialog);
                    return 1;
                default:
                    return 0;
            }
        default:
            return 0;
    }
}

bool RunOptionsDialog(InstallerState& st, win::HWND window) {
    return win::DialogBox(st.instance, kOptionsTemplateName, window, &OPTIONSDLGPROC,
                          StateProperty(st));
}

}  // namespace install
