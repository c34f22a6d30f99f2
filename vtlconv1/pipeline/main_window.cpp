/*
 * Drives the converter's window from start-up to quitting. CVM_INIT tests the directory and fills
 * the window, the Convert command validates the entry, locks the directory and starts the chain,
 * and each step message then goes to RunStep, which posts the next one. The ConverterState
 * attached to the window carries everything between these messages. Since the steps arrive as
 * posted messages, other messages can be handled between two of them.
 */
#include "vtlconv1/pipeline/main_window.h"

#include "platform/kernel/kernel.h"
#include "vtlconv1/pipeline/conversion_steps.h"
#include "vtlconv1/pipeline/converter_state.h"
#include "vtlconv1/pipeline/directory_tests.h"
#include "vtlconv1/pipeline/messages.h"
#include "vtlconv1/resources/resource_ids.h"

namespace vtlconv1 {

namespace {

// The value of IDOK, the command a dialog sends for the Enter key when it has no default button.
constexpr win::WPARAM kEnterCommand = 1;

win::LRESULT OnInit(ConverterState& state, win::HWND window) {
    if (!state.dirFromCommandLine && win::GetModuleHandle("MSDOS") != 0 &&
        win::GetModuleHandle("VANTREL") != 0) {
        ShowMessage(state.instance, window, IDS_CLOSE_VANTREL);
        // Destroying the window sends WM_DESTROY, and WNDPROC answers that by posting the quit
        // message.
        win::DestroyWindow(window);
        return 1;
    }
    // TakeCommandLine left dataDir empty for an overlong name; without this test
    // ReadDirectorySetting would fall back on WIN.INI and offer a directory the user did not name.
    DirResult r = state.commandLineTooLong ? DIR_TOO_LONG : ReadDirectorySetting(state);
    if (r > 0) {
        LoadMessageArea(state.instance, window, IDS_PRESS_CONVERT);
    } else if (r == DIR_CONVERTED) {
        // An already converted directory is reported in the message area alone at start-up, while
        // the other failures go through ShowDirectoryMessage.
        LoadMessageArea(state.instance, window, IDS_MAIN_DIR_CONVERTED);
    } else {
        ShowDirectoryMessage(state.instance, window, r);
    }
    win::SendDlgItemMessage(window, ID_DIRECTORY, win::EM_LIMITTEXT,
                            static_cast<win::WPARAM>(kMaxTypedDirectory), 0);
    win::SetDlgItemText(window, ID_DIRECTORY, state.dataDir);
    win::ShowWindow(window, win::SW_SHOWNORMAL);
    win::UpdateWindow(window);
    state.mainWindow = window;
    win::SetFocus(win::GetDlgItem(window, ID_DIRECTORY));
    return 1;
}

win::LRESULT OnConvert(ConverterState& state, win::HWND window) {
    AdvanceProgress(state, true);
    if (ConfirmBackup(state.instance, window) == 1) {
        // Sent as a plain message, this only makes WNDPROC post the quit message; it does not
        // itself destroy the window.
        win::SendMessage(window, win::WM_DESTROY, 0, 0);
        return 1;
    }
    DirResult r = ValidateEnteredDirectory(state, window);
    if (r > 0) {
        // Three results are told apart: a lock that could not be attempted becomes DIR_INVALID,
        // one that is not held means another converter has the directory, and a held one leads to
        // a second check.
        state.directoryLock = dos::LockDirectory(state.dataDir, false);
        if (state.directoryLock.state() == dos::DirectoryLock::State::Failed) {
            r = DIR_INVALID;
        } else if (!state.directoryLock.held()) {
            // Another converter works on it.
            ShowMessage(state.instance, window, IDS_ALREADY_RUNNING);
            state.outcome = platform::Outcome::Failed(
                MessageText(state.instance, IDS_ALREADY_RUNNING, std::nullopt));
            state.dataDir.clear();
            win::SetFocus(win::GetDlgItem(window, ID_DIRECTORY));
            return 0;
        }
        if (state.directoryLock.held()) {
            // What was checked before the lock may have been converted meanwhile.
            r = CheckDataDirectory(state);
        }
    }
    if (r <= 0) {
        ShowDirectoryMessage(state.instance, window, r);
        win::SetFocus(win::GetDlgItem(window, ID_DIRECTORY));
        return 0;
    }
    // Both buttons are disabled before the first step is posted, because the window still handles
    // input while the chain runs.
    win::EnableWindow(win::GetDlgItem(window, ID_CANCEL), false);
    win::EnableWindow(win::GetDlgItem(window, ID_CONVERT), false);
    state.savedCursor = win::SetCursor(win::LoadCursor(0, win::IDC_WAIT));
    win::ShowCursor(true);
    StartConversion(state, window);
    return 0;
}

win::LRESULT OnActivate(ConverterState& state, win::HWND window, win::WPARAM active) {
    if (active != 0) {
        if (state.savedFocus == 0) {
            // No focus has been saved before the first deactivation, so the directory field gets
            // it.
            state.savedFocus = win::GetDlgItem(window, ID_DIRECTORY);
        }
        if (state.savedFocus != 0) {
            win::SetFocus(state.savedFocus);
        }
    } else {
        state.savedFocus = win::GetFocus();
    }
    return 1;
}

}  // namespace

win::LRESULT WNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    ConverterState* current = StateOf(window);
    // Messages can arrive while the window has no state, for instance after the entry point has
    // returned; they get default handling.
    if (current == nullptr) {
        return win::DefWindowProc(window, message, wParam, lParam);
    }
    ConverterState& state = *current;
    if (message == CVM_INIT) {
        return OnInit(state, window);
    }
    if (IsStepMessage(message)) {
        RunStep(state, window, message);
        return 0;
    }
    switch (message) {
        case win::WM_COMMAND:
            if (wParam == kEnterCommand || wParam == ID_CONVERT) {
                return OnConvert(state, window);
            }
            if (wParam == ID_CANCEL) {
                win::PostQuitMessage(0);
                return 0;
            }
            break;
        case win::WM_DESTROY:
            win::PostQuitMessage(0);
            return 0;
        case win::WM_ACTIVATE:
            return OnActivate(state, window, wParam);
        default:
            break;
    }
    return win::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace vtlconv1
