/*
 * Asks for a directory to save files in and accepts it only when it lies outside the directory
 * being saved. AskSaveDirectory puts a working copy of the record into the InstallerState, where
 * the dialog procedure can reach it, and takes back SaveDir when the dialog ends. OK runs the
 * checks from cheapest to most lasting: text, drive, path names, nesting, and only then the
 * directory is made. A refusal leaves the dialog open with the focus on the entry.
 */
#include "install/control/save_dialog.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "install/control/destination_checks.h"
#include "install/control/file_services.h"
#include "install/resources/copy_resources.h"
#include "install/script/messages.h"
#include "install/script/path_names.h"
#include "install/script/text.h"
#include "platform/dos/dos.h"

namespace install {

namespace {

constexpr int kSaveDirEditLimit = static_cast<int>(kPathSize - 1);  // 98

// The full path without a trailing backslash, upper-cased for comparing.
std::optional<std::string> ComparableFullPath(std::string_view path) {
    std::optional<std::string> full = dos::FullPath(path);
    if (!full) {
        return std::nullopt;
    }
    // The limit of 3 keeps the backslash of a root: "c:\app\" becomes "C:\APP", while "C:\" stays
    // whole.
    while (full->size() > 3 && full->back() == '\\') {
        full->pop_back();
    }
    for (char& c : *full) {
        c = ToUpper(c);
    }
    return full;
}

// Whether the host directory of the save directory, or one above it, is the directory itself,
// however the two are written (another drive over the same host directory, a link).
bool InsideOnTheHost(std::string_view saveDir, std::string_view directory) {
    std::optional<std::filesystem::path> to = dos::HostPath(saveDir);
    std::optional<std::filesystem::path> from = dos::HostPath(directory);
    if (!to || !from) {
        return false;
    }
    std::error_code error;
    // The save directory may not exist yet. The weak form resolves the part that does exist, links
    // included, and keeps the rest as written, so the climb below follows real parents.
    std::filesystem::path p = std::filesystem::weakly_canonical(*to, error);
    if (error) {
        return false;
    }
    for (;;) {
        std::error_code notThere;
        // A level that does not exist yet sets the error and counts as no match; the climb then
        // goes on to its parent.
        if (std::filesystem::equivalent(p, *from, notThere) && !notThere) {
            return true;
        }
        std::filesystem::path parent = p.parent_path();
        // The parent of a root is the root itself, which ends the loop.
        if (parent.empty() || parent == p) {
            return false;
        }
        p = std::move(parent);
    }
}

// Whether the save directory is the directory itself or lies inside it: its files would be
// copied onto themselves, or into a directory that is emptied afterwards.
bool InsideSavedDirectory(std::string_view saveDir, std::string_view directory) {
    std::optional<std::string> to = ComparableFullPath(saveDir);
    std::optional<std::string> from = ComparableFullPath(directory);
    // A path that cannot be resolved counts as not inside.
    if (!to || !from) {
        return false;
    }
    if (*to == *from || InsideOnTheHost(saveDir, directory)) {
        return true;
    }
    std::string prefix = *from;
    // The closing backslash makes the comparison stop at a whole name: with the prefix "C:\APP\",
    // "C:\APP\OLD" is inside but "C:\APP2" is not. A root already ends in one.
    if (prefix.back() != '\\') {
        prefix += '\\';
    }
    return to->compare(0, prefix.size(), prefix) == 0;
}

// OK pressed: 1 when the typed directory is accepted (and exists now).
bool AcceptSaveDirectory(InstallerState& st, win::HWND dialog) {
    ScriptState& s = st.script;
    DirectoryRecord& d = st.saveDialogRecord;
    std::string text = win::GetDlgItemText(dialog, ID_SAVETO, kPathSize);
    TrimTrailingSpace(text);
    // Stored before the checks, so the record holds the typed text even when it is refused.
    SetText(d.SaveDir, text);
    if (text.empty()) {
        ReportError(s, ErrorCode::MissingDriveOrPath);
        return false;
    }
    if (!CheckDrive(s, text)) {
        return false;
    }
    // Skips the drive letter and colon. The drive check has to come first, since substr throws on
    // a text shorter than two characters.
    if (!CheckPathNames(s, std::string_view(text).substr(2))) {
        return false;
    }
    if (InsideSavedDirectory(text, Text(d.Path))) {
        ShowInstallMessage(s, {.owner = dialog,
                               .number = InfoMessage::SaveInside,
                               .first = Text(d.Path),
                               .second = text,
                               .caption = Text(st.captionText),
                               .style = win::MB_OK | win::MB_ICONHAND});
        return false;
    }
    // Comes after every check, so a refused entry leaves no new directories behind.
    if (!MakeDirectoryPath(s, text)) {
        return false;
    }
    AppendBackslash(text);
    SetText(d.SaveDir, text);
    return true;
}

}  // namespace

bool AskSaveDirectory(InstallerState& st, win::HWND window, DirectoryRecord& d) {
    // With the Path "D:\APP", "?:\SAVE" becomes "D:\SAVE". This changes the caller's record even
    // if the user cancels.
    if (d.SaveDir[0] == '?') {
        d.SaveDir[0] = d.Path[0];
    }
    st.saveDialogRecord = d;
    int result =
        win::DialogBox(st.instance, kSaveTemplateName, window, &SAVEDLGPROC, StateProperty(st));
    // Copied back after Cancel too, so SaveDir may then hold an entry that was refused; callers
    // must go by the result.
    d.SaveDir = st.saveDialogRecord.SaveDir;
    return result == 1 ? 1 : 0;
}

win::BOOL SAVEDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    InstallerState* state = StateOf(dialog);
    if (state == nullptr) {
        return 0;
    }
    InstallerState& st = *state;
    switch (message) {
        case win::WM_INITDIALOG:
            win::SetDlgItemText(dialog, ID_SAVEFROM, Text(st.saveDialogRecord.Path));
            win::SetDlgItemText(dialog, ID_SAVETO, Text(st.saveDialogRecord.SaveDir));
            win::SendDlgItemMessage(dialog, ID_SAVETO, win::EM_LIMITTEXT, kSaveDirEditLimit, 0);
            return 1;  // the dialog manager places the focus
        case win::WM_COMMAND:
            if (wParam == win::IDOK) {
                if (AcceptSaveDirectory(st, dialog)) {
                    win::EndDialog(dialog, 1);
                    return 1;
                }
                win::SetFocus(win::GetDlgItem(dialog, ID_SAVETO));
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

}  // namespace install
