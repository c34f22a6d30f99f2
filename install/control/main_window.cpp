/*
 * Runs the installer as a chain of messages to one main window. IM_START reads the script, fills
 * the controls and settles the kind of installation; the OK button then checks and prepares the
 * destinations. From there IM_INSTALLFILE posts itself once per file record until none is left,
 * and IM_FINISH writes the files through, updates WIN.INI and announces success. Everything works
 * on the InstallerState attached to the window. Destroying the window frees the script tables, so
 * a step that ends the program must return at once.
 */
#include "install/control/main_window.h"

#include <string>

#include "install/control/about_dialog.h"
#include "install/control/busy_cursor.h"
#include "install/control/destination_checks.h"
#include "install/control/directory_preparation.h"
#include "install/control/file_installation.h"
#include "install/control/help_dialog.h"
#include "install/control/install_mode.h"
#include "install/control/optional_directories.h"
#include "install/control/options_dialog.h"
#include "install/control/prompt_dialog.h"
#include "install/control/runtime_source_dialog.h"
#include "install/control/values_by_name.h"
#include "install/control/win_ini_settings.h"
#include "install/control/write_through.h"
#include "install/resources/resources.h"
#include "install/resources/string_ids.h"
#include "install/script/directories.h"
#include "install/script/diskettes.h"
#include "install/script/files.h"
#include "install/script/info_messages.h"
#include "install/script/messages.h"
#include "install/script/prompt.h"
#include "install/script/script_reader.h"
#include "install/script/text.h"
#include "platform/dos/dos.h"
#include "platform/kernel/run_outcome.h"
#include "platform/user/diskette_request.h"

namespace install {

namespace {

constexpr std::size_t kCaptionWordSize = 64;  // string 212, at most 63 characters
// One less than the field size, which leaves room for the terminating zero.
constexpr int kPathEditLimit = static_cast<int>(kPathSize - 1);
constexpr int kBackgroundBrush = 6;     // colour index of the window background + 1
constexpr int kDialogWindowExtra = 30;  // the window bytes a dialog-class window needs

// A look at the queue that removes nothing, so the system can run others.
void Yield() {
    win::MSG msg;
    win::PeekMessage(msg, 0, 0, 0, win::PM_NOREMOVE);
}

// Ends the program: destroying the window frees the tables and posts the quit message.
void End(win::HWND window) {
    win::DestroyWindow(window);
}

}  // namespace

void BuildCaption(InstallerState& st, std::string_view name) {
    std::string caption = LoadResourceString(st.script, IDS_CAPTION, kCaptionWordSize);
    // Without a name the caption gets no trailing space.
    if (!name.empty()) {
        caption += ' ';
        caption += name;
    }
    SetText(st.captionText, caption);
}

void ShowStatus(InstallerState& st, win::HWND window, int controlId, win::UINT stringId) {
    win::SetDlgItemText(window, controlId, ResourceString(st.script, stringId));
}

// Cancel is left alone, so the user can still stop an installation while these two are disabled.
void EnableInstallButtons(win::HWND window, bool enable) {
    win::EnableWindow(win::GetDlgItem(window, win::IDOK), enable);
    win::EnableWindow(win::GetDlgItem(window, ID_OPTIONS), enable);
}

void FreeScriptTables(InstallerState& st) {
    // The application record holds no memory of its own.
    FreePrompt(st.script);
    FreeDirectories(st.script);
    FreeDiskettes(st.script);
    FreeFiles(st.script);
    FreeInfoMessages(st.script);
}

// In run-time mode the script is searched for first, and the current directory is only the
// fallback. In the other mode only the current directory is used.
void LocateScript(InstallerState& st) {
    if (st.runtimeMode) {
        if (std::optional<std::string> found = win::SearchFile(kScriptFileName)) {
            SetText(st.scriptPath, *found);
            return;
        }
    }
    std::string path = dos::GetCurrentDirectory().substr(0, kWorkingDirectoryMax);
    // A root such as "C:\" already ends with a backslash, while "C:\WORK" needs one before the
    // file name.
    if (path.empty() || path.back() != '\\') {
        path += '\\';
    }
    path += kScriptFileName;
    SetText(st.scriptPath, path);
}

// Tells the front end which diskettes the script's set has and the drive they go in, so that a
// changer can say at once which of them it lacks.
void DeclareDisketteSet(InstallerState& st, std::string_view drive) {
    // InstallCommand stores ":" as the source drive when there is no script path, so a leading
    // colon means that no drive is known.
    if (drive.empty() || drive[0] == ':') {
        return;
    }
    dos::DisketteSet set{.drive = ToUpper(drive[0]), .labels = {}};
    DisketteRecord d;
    for (int i = 0; GetDiskette(st.script, d, i); ++i) {
        set.labels.emplace_back(Text(d.Name));
    }
    win::DeclareDiskettes(set);
}

// The order matters: the mode decides where the script is, the script supplies the texts and
// directories, and the window must be filled and shown before the questions that follow. Each
// failure destroys the window and returns without touching the freed tables.
void StartInstaller(InstallerState& st, win::HWND window) {
    ScriptState& s = st.script;
    // GetModuleHandle gives 0 for a module that is not loaded, so run-time mode means that no
    // MSDOS module is present.
    st.runtimeMode = win::GetModuleHandle("MSDOS") == 0;
    LocateScript(st);
    if (!ReadScript(s, Text(st.scriptPath))) {
        End(window);
        return;
    }
    // In the other two cases the source drive is known only after the source dialog, and
    // InstallCommand declares the set then.
    if (!st.runtimeMode && !st.hardDiskSwitch) {
        DeclareDisketteSet(st, Text(st.scriptPath));
    }
    const ApplicationRecord& app = s.application;
    // An empty module name turns this check off, as does run-time mode.
    if (!st.runtimeMode && !Text(app.ModuleName).empty() &&
        win::GetModuleHandle(Text(app.ModuleName)) != 0) {
        ReportError(s, ErrorCode::AlreadyRunning, {Text(app.Name)});
        End(window);
        return;
    }
    LayoutMainWindow(st, window);
    BuildCaption(st, Text(app.Name));
    win::SetWindowText(window, Text(st.captionText));
    // Settings and values given by name are taken before the loop below fills the edit controls,
    // so that the user sees the paths they lead to.
    ReadDirectorySettings(st);
    if (std::optional<std::string> wrong = TakeValuesByName(st)) {
        // The outcome is stored before the window goes, so that the run ends with the reason for
        // the refusal.
        st.outcome = platform::Outcome::BadArguments(std::move(*wrong));
        End(window);
        return;
    }
    win::SetDlgItemText(window, ID_TITLE, Text(app.Title));
    DirectoryRecord d;
    // Label and edit controls have consecutive ids: directory 2 uses ID_DIRLABEL + 2 and
    // ID_DIREDIT + 2. StoreEditedPaths and ReturnToEditing count on the same numbering.
    for (int i = 0; GetDirectory(s, d, i); ++i) {
        win::SetDlgItemText(window, ID_DIRLABEL + i, Text(d.Label));
        win::SetDlgItemText(window, ID_DIREDIT + i, Text(d.Path));
        win::SendDlgItemMessage(window, ID_DIREDIT + i, win::EM_LIMITTEXT, kPathEditLimit, 0);
    }
    win::SetDlgItemText(window, ID_STATUS, Text(app.IntroMessage));
    win::SetDlgItemText(window, ID_FOOTER1, Text(app.FooterLines[0]));
    win::SetDlgItemText(window, ID_FOOTER2, Text(app.FooterLines[1]));
    win::ShowWindow(window, win::SW_SHOWNORMAL);
    win::UpdateWindow(window);

    Yield();
    if (!DetectPreviousInstallation(st, window)) {
        End(window);
        return;
    }
    Yield();
    if (SetupOptionalDirectories(st, window) == 0) {
        End(window);
        return;
    }
    Yield();
    if (RunPrompt(st, window) == 0) {
        End(window);
        return;
    }

    // Chosen only now because DetectPreviousInstallation sets reinstallMode. Run-time mode has its
    // own pair of texts; otherwise a previous installation replaces the text for a new one.
    win::UINT modeText = IDS_NEW_INSTALLATION;
    if (st.runtimeMode) {
        modeText = st.reinstallMode ? IDS_RUNTIME_REINSTALLATION : IDS_RUNTIME_INSTALLATION;
    } else if (st.reinstallMode) {
        modeText = IDS_PREVIOUS_FOUND;
    }
    ShowStatus(st, window, ID_STATUS, modeText);
    win::SetFocus(win::GetDlgItem(window, win::IDOK));
}

bool StoreEditedPaths(InstallerState& st, win::HWND window) {
    DirectoryRecord d;
    // Each record is read first and only its Path replaced, so the other fields are written back
    // as they were. When a write fails, the paths stored before it stay changed.
    for (int i = 0; GetDirectory(st.script, d, i); ++i) {
        std::string path = win::GetDlgItemText(window, ID_DIREDIT + i, kPathSize);
        TrimTrailingSpace(path);
        TrimLeadingSpace(path);
        SetText(d.Path, path);
        if (!PutDirectory(st.script, d, i)) {
            return false;
        }
    }
    return true;
}

// Goes from the edited paths to the first file message. A check that the user can answer by
// editing leads to ReturnToEditing, and other failures end the program. Nothing is copied from the
// diskettes here.
void InstallCommand(InstallerState& st, win::HWND window) {
    // While this is false, WM_ACTIVATE does not pick the disabled OK button as its first focus.
    st.controlsEnabled = false;
    EnableInstallButtons(window, false);
    if (st.runtimeMode || st.hardDiskSwitch) {
        if (!RunRuntimeSourceDialog(st, window)) {
            st.controlsEnabled = true;
            EnableInstallButtons(window, true);
            win::SetFocus(win::GetDlgItem(window, win::IDOK));
            return;
        }
        DeclareDisketteSet(st, Text(st.sourceDrive));
    } else {
        const std::string_view script = Text(st.scriptPath);
        // Takes the drive from the script's own path: a path starting with "A:\" gives "A:".
        SetText(st.sourceDrive, script.empty() ? std::string(":") : std::string{script[0], ':'});
    }

    if (!StoreEditedPaths(st, window)) {
        End(window);
        return;
    }
    // The index of a directory, not a control id; ReturnToEditing adds it to ID_DIREDIT.
    uint16_t focus = 0;
    if (!ValidateDestinations(st, focus)) {
        ReturnToEditing(st, window, focus);
        return;
    }
    Yield();
    // Space is checked before PrepareDirectories, whose rules may delete files, so a user sent
    // back here for lack of space has lost none.
    NextStep result = CheckDiskSpace(st, window, focus);
    if (result == NextStep::BackToEditing) {
        ReturnToEditing(st, window, focus);
        return;
    }
    if (result == NextStep::EndProgram) {
        End(window);
        return;
    }
    Yield();
    result = PrepareDirectories(st, window, focus);
    if (result == NextStep::BackToEditing) {
        win::InvalidateRect(window, nullptr, true);
        ReturnToEditing(st, window, focus);
        return;
    }
    if (result == NextStep::EndProgram) {
        End(window);
        return;
    }
    Yield();
    if (!MakeDirectories(st, window)) {
        End(window);
        return;
    }
    // Starts with record 0. Posting instead of looping lets the message loop handle other input,
    // such as Cancel, between two records.
    win::PostMessage(window, IM_INSTALLFILE, 0, 0);  // the buttons stay disabled from now on
}

void ReturnToEditing(InstallerState& st, win::HWND window, uint16_t focus) {
    st.controlsEnabled = true;
    EnableInstallButtons(window, true);
    win::SetFocus(win::GetDlgItem(window, ID_DIREDIT + focus));
}

// The index travels in the message, so no counter is kept in the state. With three records, 0, 1
// and 2 are installed, and index 3 is missing, which posts IM_FINISH.
void InstallFileMessage(InstallerState& st, win::HWND window, win::LPARAM index) {
    FileRecord f;
    const ScriptResult found = GetFileRecord(st.script, f, index);
    // Missing means the end of the list and must be tested before the general failure below, which
    // would end the program without finishing.
    if (found.missing()) {
        win::PostMessage(window, IM_FINISH, 0, 0);
        return;
    }
    if (!found || !InstallFileRecord(st, window, f)) {
        End(window);  // the failure has been reported, or the user cancelled
        return;
    }
    win::PostMessage(window, IM_INSTALLFILE, 0, index + 1);
}

void FinishInstallation(InstallerState& st, win::HWND window) {
    // The files first, so that the settings never name what a crash could still take away.
    if (!WriteThrough(st.script, st.installed)) {
        End(window);  // reported
        return;
    }
    if (UpdateWinIni(st, window) != 1) {
        End(window);  // the files stay; the settings that could not be written were reported
        return;
    }
    ShowInstallMessage(st.script, {.owner = window,
                                   .number = InfoMessage::Completed,
                                   .caption = Text(st.captionText),
                                   .style = win::MB_OK | win::MB_ICONINFORMATION});
    // The text is fetched before End, because destroying the window frees the messages it comes
    // from.
    st.outcome = platform::Outcome::Succeeded(
        GetMessageText(st.script, InfoMessage::Completed, -1, kMessageTextMax));
    End(window);
}

void CancelCommand(InstallerState& st, win::HWND window) {
    st.cancelRequest = true;
    // Once the installation has succeeded, a late Cancel does not turn the outcome into a
    // cancelled one.
    if (!st.outcome.succeeded()) {
        st.outcome = platform::Outcome::Cancelled();
    }
    // Destroying the window now would free the script tables while the operation that pumps may
    // still be using them.
    if (st.pumpActive) {
        return;  // the operation that pumps sees the request and stops
    }
    End(window);
}

bool RegisterMainWindowClass(InstallerState& st) {
    win::WNDCLASS wc;
    wc.style = win::CS_HREDRAW | win::CS_VREDRAW;
    wc.lpfnWndProc = &WNDPROC;
    wc.cbClsExtra = 0;
    // From major version 3 on, the class reserves the extra bytes for a window made by
    // CreateDialog.
    wc.cbWndExtra = st.majorVersion >= 3 ? kDialogWindowExtra : 0;
    wc.hInstance = st.instance;
    wc.hIcon = 0;
    // With no class cursor, Windows does not put its own back at each mouse move, and the one set
    // under WM_MOUSEMOVE stays.
    wc.hCursor = 0;
    wc.hbrBackground = kBackgroundBrush;
    wc.lpszClassName = kMainClassName;
    return win::RegisterClass(wc);
}

win::HWND CreateMainWindow(InstallerState& st) {
    // The state goes in with the creation call, so that WNDPROC already finds it during the first
    // messages.
    return win::CreateDialog(st.instance, kMainTemplateName, 0, nullptr, StateProperty(st));
}

win::LRESULT WNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    InstallerState* state = StateOf(window);
    // A window without a state gets default handling only, since every case below needs one.
    if (state == nullptr) {
        return win::DefWindowProc(window, message, wParam, lParam);
    }
    InstallerState& st = *state;
    switch (message) {
        case win::WM_DESTROY:
            FreeScriptTables(st);
            win::PostQuitMessage(0);
            return 1;
        case win::WM_MOVE:
            // Both rectangles are in screen coordinates, so they have to be read again after each
            // move.
            win::GetWindowRect(window, st.windowRect);
            win::GetWindowRect(win::GetDlgItem(window, win::IDCANCEL), st.cancelRect);
            return 1;
        case win::WM_ACTIVATE:
            // A nonzero wParam means that the window is being activated: the focus goes back to
            // the control that had it. On deactivation that control is remembered, and the first
            // activation falls back to OK.
            if (wParam != 0) {
                if (st.lastFocus == 0 && st.controlsEnabled) {
                    st.lastFocus = win::GetDlgItem(window, win::IDOK);
                }
                if (st.lastFocus != 0) {
                    win::SetFocus(st.lastFocus);
                }
            } else {
                st.lastFocus = win::GetFocus();
            }
            return 1;
        case win::WM_MOUSEMOVE:
            win::SetCursor(st.activeCursor);
            return 1;
        case win::WM_CLOSE:
            // Closing the window is turned into the Cancel command, so that CancelCommand can hold
            // back the destruction while an operation is pumping.
            win::PostMessage(window, win::WM_COMMAND, win::IDCANCEL, 0);
            return 1;
        case IM_START:
            StartInstaller(st, window);
            return 1;
        case IM_INSTALLFILE:
            InstallFileMessage(st, window, lParam);
            return 1;
        case IM_FINISH:
            FinishInstallation(st, window);
            return 1;
        case win::WM_COMMAND:
            if (wParam == win::IDOK) {
                InstallCommand(st, window);
                return 1;
            }
            if (wParam == win::IDCANCEL) {
                CancelCommand(st, window);
                return 1;
            }
            if (wParam == ID_OPTIONS) {
                RunOptionsDialog(st, window);
                return 1;
            }
            if (wParam == ID_HELP) {
                // The dialog reads its text number from the state, so it must be set before the
                // call.
                st.helpTextId =
                    st.reinstallMode ? InfoMessage::HelpReinstall : InfoMessage::HelpInstall;
                RunHelpDialog(st, window);
                return 1;
            }
            break;
        case win::WM_CREATE:
            AddAboutMenuItem(window);
            return 1;
        case win::WM_SYSCOMMAND:
            // Other system commands, such as moving the window, must reach DefWindowProc.
            if (wParam == IDM_ABOUT) {
                ShowAboutBox(st, window);
                return 1;
            }
            break;
        default:
            break;
    }
    return win::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace install
