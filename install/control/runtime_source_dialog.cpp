/*
 * Asks for the source drive with one modal dialog that can open a second one on top of it. The
 * radio buttons only record a choice in runtimeChoice; OK turns that choice into sourceDrive,
 * either directly or through the second dialog, and then checks the drive. Both dialog procedures
 * reach the shared InstallerState through the property given to DialogBox. A result of 1 means
 * accepted, and it is given by the first dialog only after the check has passed.
 */
#include "install/control/runtime_source_dialog.h"

#include <string>

#include "install/control/destination_checks.h"
#include "install/script/diskettes.h"
#include "install/script/text.h"

namespace install {

namespace {

constexpr std::size_t kDriveLetterSize = 2;  // one character and the terminator

void ChooseDrive(InstallerState& st, win::HWND dialog, int id) {
    // The choice is kept in the state because OK arrives as a separate message and does not say
    // which button is marked.
    st.runtimeChoice = static_cast<uint16_t>(id);
    // Clears the other buttons in the id range from ID_DRIVE_A to ID_DRIVE_OTHER, so the three ids
    // must stay in one run. The buttons do not mark themselves when clicked.
    win::CheckRadioButton(dialog, ID_DRIVE_A, ID_DRIVE_OTHER, id);
}

void AcceptDrive(InstallerState& st, win::HWND dialog) {
    switch (st.runtimeChoice) {
        case ID_DRIVE_A:
            SetText(st.sourceDrive, "A:");
            break;
        case ID_DRIVE_B:
            SetText(st.sourceDrive, "B:");
            break;
        // The companion dialog has written sourceDrive itself by the time it returns 1, so this
        // case only goes on to the check. Giving up there closes this dialog as well.
        default:
            // Anything but OK (Cancel, or a dialog that could not be made) gives up.
            if (win::DialogBox(st.instance, kOtherTemplateName, dialog, &OTHERDLGPROC,
                               StateProperty(st)) != 1) {
                win::EndDialog(dialog, 0);
                return;
            }
            break;
    }
    if (CheckDrive(st.script, Text(st.sourceDrive))) {
        win::EndDialog(dialog, 1);
    }
    // Otherwise the error has been shown and the dialog stays open.
}

}  // namespace

win::BOOL RUNTIMEDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                         win::LPARAM /*lParam*/) {
    InstallerState* state = StateOf(dialog);
    if (state == nullptr) {
        return 0;
    }
    InstallerState& st = *state;
    switch (message) {
        case win::WM_INITDIALOG: {
            DisketteRecord first;
            if (GetDiskette(st.script, first, 0)) {
                win::SetDlgItemText(dialog, ID_DISKNAME, Text(first.Name));
            }
            // Sets both the mark and runtimeChoice, so OK pressed at once means A: and no choice
            // is left over from an earlier run.
            ChooseDrive(st, dialog, ID_DRIVE_A);
            return 1;
        }
        case win::WM_COMMAND:
            switch (wParam) {
                case ID_DRIVE_A:
                case ID_DRIVE_B:
                case ID_DRIVE_OTHER:
                    ChooseDrive(st, dialog, wParam);
                    return 1;
                case win::IDOK:
                    AcceptDrive(st, dialog);
                    return 1;
                case win::IDCANCEL:
                    win::EndDialog(dialog, 0);
                    return 1;
                default:
                    return 0;
            }
        default:
            return 0;
    }
}

win::BOOL OTHERDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                       win::LPARAM /*lParam*/) {
    InstallerState* state = StateOf(dialog);
    if (state == nullptr) {
        return 0;
    }
    InstallerState& st = *state;
    switch (message) {
        case win::WM_INITDIALOG:
            return 1;
        case win::WM_COMMAND:
            if (wParam == win::IDOK) {
                const std::string letter =
                    win::GetDlgItemText(dialog, ID_OTHERDRIVE, kDriveLetterSize);
                // An empty field leaves the terminator first: no drive, which the run-time
                // dialog's check refuses.
                const char c = letter.empty() ? '\0' : ToUpper(letter[0]);
                // A typed "d" is stored as "D:". The drive is not checked here; that happens in
                // AcceptDrive once this dialog has closed.
                SetText(st.sourceDrive, std::string{c, ':'});
                win::EndDialog(dialog, 1);
                return 1;
            }
            if (wParam == win::IDCANCEL) {
                win::EndDialog(dialog, 0);
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

bool RunRuntimeSourceDialog(InstallerState& st, win::HWND window) {
    // A dialog that could not be made gives -1, which counts as giving up, just like 0.
    return win::DialogBox(st.instance, kRuntimeTemplateName, window, &RUNTIMEDLGPROC,
                          StateProperty(st)) == 1
               ? 1
               : 0;
}

}  // namespace install
