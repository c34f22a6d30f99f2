/*
 * Carries paths between the script's directory records and WIN.INI. At the start it works in two
 * passes: first the Windows directory goes into the marked records, then remembered values replace
 * paths, so a remembered value wins where a record has both marks. At the finish the prompt's
 * answer is written before the directories, and the first failure stops the rest. Records are
 * fetched by index as copies, so a changed path counts only after PutDirectory.
 */
#include "install/control/win_ini_settings.h"

#include <optional>
#include <string>
#include <vector>

#include "install/control/destination_checks.h"
#include "install/control/main_window.h"
#include "install/resources/resources.h"
#include "install/resources/string_ids.h"
#include "install/script/directories.h"
#include "install/script/messages.h"

namespace install {

namespace {

constexpr std::string_view kWinIniName = "WIN.INI";
constexpr std::size_t kStickPathSize = kPathSize - 1;  // a remembered path: at most 97 characters
constexpr std::size_t kDriveRootLength = 3;            // "C:\"

char ToLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The directory that holds WIN.INI, in lower case: the drive and a backslash for a root,
// else without a trailing backslash. Without a WIN.INI anywhere on the search, the
// platform's Windows directory.
std::string WindowsDirectoryOfWinIni() {
    std::string dir;
    if (std::optional<std::string> found = win::SearchFile(kWinIniName)) {
        dir = *found;
        const std::size_t cut = dir.rfind('\\');
        if (cut != std::string::npos) {
            // "C:\WIN.INI" is cut to "C:\" because a bare "C:" would mean the drive's current
            // directory. "C:\WINDOWS\WIN.INI" is cut to "C:\WINDOWS".
            dir.resize(cut + 1 == kDriveRootLength && dir[1] == ':' ? cut + 1 : cut);
        }
    } else {
        dir = win::GetWindowsDirectory();
    }
    for (char& c : dir) {
        c = ToLower(c);
    }
    return dir;
}

bool SectionHasKeys(std::string_view section) {
    const std::vector<std::string> keys = win::GetProfileKeys(section);
    // A list holding a single empty name counts as no keys, the same as an empty list.
    return !keys.empty() && !keys.front().empty();
}

// A box titled "Install Error" naming WIN.INI and the reason the platform gave.
void ReportWinIniFailure(InstallerState& st, win::HWND owner, InfoMessage message) {
    const std::string path = win::WinIniPath();
    const std::string reason = win::ProfileError();
    const std::string caption = LoadResourceString(st.script, IDS_ERROR_CAPTION, kCaptionSize);
    ShowInstallMessage(st.script, {.owner = owner,
                                   .number = message,
                                   .first = path,
                                   .second = reason,
                                   .caption = caption,
                                   .style = win::MB_OK | win::MB_ICONSTOP});
}

// Writes one value; false after the failure has been shown.
bool WriteSetting(InstallerState& st, win::HWND window, std::string_view section,
                  std::string_view key, std::string_view value) {
    if (win::WriteProfileString(section, key, value)) {
        return true;
    }
    ReportWinIniFailure(st, window, InfoMessage::WinIniNotWritten);
    return false;
}

}  // namespace

void ReadDirectorySettings(InstallerState& st) {
    ScriptState& s = st.script;
    // Filled at the first record that needs it, so the search runs at most once, and not at all
    // for a script without such a record.
    std::optional<std::string> windowsDirectory;
    DirectoryRecord d;
    for (int i = 0; GetDirectory(s, d, i); ++i) {
        if (!d.Options.has(DirOption::IniDir)) {
            continue;
        }
        if (!windowsDirectory) {
            windowsDirectory = WindowsDirectoryOfWinIni();
        }
        SetText(d.Path, *windowsDirectory);
        PutDirectory(s, d, i);
    }
    const std::string_view label = Text(s.application.WinIniLabel);
    if (label.empty()) {
        return;
    }
    // This read has to come before ProfileError is asked, since the error tells how the read went.
    // A failed read could otherwise pass for a section without keys.
    const bool hasKeys = SectionHasKeys(label);
    if (!win::ProfileError().empty()) {
        // The settings are not known: the script's paths stay, and the user is told why.
        ReportWinIniFailure(st, st.script.messages.owner, InfoMessage::WinIniNotRead);
        return;
    }
    // With nothing remembered yet, the paths stay as the script and the first pass left them.
    if (!hasKeys) {
        return;
    }
    for (int i = 0; GetDirectory(s, d, i); ++i) {
        if (!d.Options.has(DirOption::UseStick)) {
            continue;
        }
        // The current path is the default, so a directory whose KeyWord is missing from the
        // section keeps it.
        const std::string path =
            win::GetProfileString(label, Text(d.KeyWord), Text(d.Path), kStickPathSize);
        SetText(d.Path, path);
        PutDirectory(s, d, i);
    }
}

int UpdateWinIni(InstallerState& st, win::HWND window) {
    ScriptState& s = st.script;
    const std::string_view label = Text(s.application.WinIniLabel);
    const PromptRecord& p = s.prompt.record;
    // An answer that was not confirmed is never written, even when the script asks for it to be
    // kept.
    if (p.Answered && p.Options.has(PromptOption::SaveStick)) {
        ShowStatus(st, window, ID_STATUS, IDS_UPDATING_WIN_INI);
        if (!WriteSetting(st, window, label, Text(p.KeyWord), Text(p.Answer))) {
            return 0;
        }
    }
    DirectoryRecord d;
    for (int i = 0; GetDirectory(s, d, i); ++i) {
        // A directory left out of this installation is skipped, so its earlier remembered value
        // stays in WIN.INI.
        if (IsDirectoryExcluded(st, d) || !d.Options.has(DirOption::SaveStick)) {
            continue;
        }
        ShowStatus(st, window, ID_STATUS, IDS_UPDATING_WIN_INI);
        if (!WriteSetting(st, window, label, Text(d.KeyWord), Text(d.Path))) {
            // Values written before this one stay written; nothing is rolled back.
            return 0;
        }
    }
    return 1;
}

}  // namespace install
