#include "install/control/directory_preparation.h"

#include <optional>
#include <string>

#include "install/control/busy_cursor.h"
#include "install/control/destination_checks.h"
#include "install/control/file_services.h"
#include "install/control/main_window.h"
#include "install/control/message_pump.h"
#include "install/control/save_dialog.h"
#include "install/resources/resources.h"
#include "install/resources/string_ids.h"
#include "install/script/directories.h"
#include "install/script/files.h"
#include "install/script/messages.h"
#include "install/script/path_names.h"

namespace install {

namespace {

constexpr win::UINT kStopStyle = win::MB_OK | win::MB_ICONHAND;
constexpr win::UINT kSaveQuestionStyle = win::MB_YESNOCANCEL | win::MB_ICONQUESTION;
constexpr win::UINT kQuestionStyle =
    win::MB_YESNOCANCEL | win::MB_ICONQUESTION | win::MB_DEFBUTTON2;

constexpr int kGoOn = 1;
constexpr int kBackToEditing = 0;
constexpr int kEnd = 2;

void Repaint(win::HWND window) {
    win::UpdateWindow(window);
}

// Shows a message about a directory (or one of its subdirectories) and repaints at once.
int Ask(InstallerState& st, win::HWND window, InfoMessage number, int directory,
        std::string_view path, win::UINT style) {
    int answer = ShowInstallMessage(st.script, {.owner = window,
                                                .number = number,
                                                .directory = directory,
                                                .first = path,
                                                .caption = Text(st.captionText),
                                                .style = style});
    Repaint(window);
    return answer;
}

bool HoldsPlainFiles(std::string_view path) {
    return IsDirectoryEmpty(path, kSearchFiles) == 0;
}

// The overwrite question: 404, or 405 in a re-installation.
InfoMessage OverwriteQuestion(const InstallerState& st) {
    return st.reinstallMode ? InfoMessage::ReinstallOverwrite : InfoMessage::MayOverwrite;
}

// The files directly in directory i, by its Rule.
int ApplyRule(InstallerState& st, win::HWND window, DirectoryRecord& d, int i) {
    const std::string path(Text(d.Path));
    switch (d.Rule) {
        case DirRule::ReqEmpty:
            Ask(st, window, InfoMessage::MustBeEmpty, i, path, kStopStyle);
            return kBackToEditing;
        case DirRule::Overwrite:
            if (d.Options.has(DirOption::Verify) && WouldOverwriteFiles(st, path, i, 0) != 0) {
                int answer = Ask(st, window, OverwriteQuestion(st), i, path, kQuestionStyle);
                if (answer == win::IDCANCEL) {
                    return kEnd;
                }
                if (answer != win::IDYES) {
                    return kBackToEditing;
                }
            }
            return kGoOn;
        case DirRule::Delete:
            if (d.Options.has(DirOption::Verify)) {
                int answer = Ask(st, window, InfoMessage::WillDelete, i, path, kQuestionStyle);
                if (answer == win::IDCANCEL) {
                    return kEnd;
                }
                if (answer != win::IDYES) {
                    return kBackToEditing;
                }
            }
            ShowStatus(st, window, ID_STATUS, IDS_DELETING);
            return EmptyDirectory(st, window, path) == 1 ? kGoOn : kEnd;
        case DirRule::Save: {
            int answer = Ask(st, window, InfoMessage::SaveFiles, i, path, kSaveQuestionStyle);
            if (answer == win::IDCANCEL) {
                return kEnd;
            }
            if (answer == win::IDYES) {
                if (AskSaveDirectory(st, window, d) != 1) {
                    return kBackToEditing;
                }
                ShowStatus(st, window, ID_STATUS, IDS_SAVING);
                if (SaveDirectoryFiles(st, window, path, Text(d.SaveDir)) != 1) {
                    return kBackToEditing;
                }
            }
            ShowStatus(st, window, ID_STATUS, IDS_DELETING);
            return EmptyDirectory(st, window, path) == 1 ? kGoOn : kEnd;
        }
        default:  // NEW_ONLY: existing files stay and are never overwritten
            return kGoOn;
    }
}

// The files in the install subdirectories of directory i, by its SubRule. base is the
// directory's path with a trailing backslash.
int ApplySubRule(InstallerState& st, win::HWND window, const DirectoryRecord& d,
                 const std::string& base, int i) {
    const bool verify = d.Options.has(DirOption::VerifySub);
    for (int k = 0; k < kMaxSubdirectories; ++k) {
        std::optional<std::string> name = GetSubdirectory(st.script, i, k);
        if (!name) {
            break;
        }
        const std::string sub = base + *name;
        if (!HoldsPlainFiles(sub)) {
            continue;
        }
        switch (d.SubRule) {
            case DirSubRule::ReqEmpty:
                Ask(st, window, InfoMessage::SubMustBeEmpty, i, sub, kStopStyle);
                return kBackToEditing;
            case DirSubRule::Overwrite: {
                if (!verify) {
                    return kGoOn;
                }
                if (WouldOverwriteFiles(st, base, i, 1) == 0) {
                    return kGoOn;
                }
                int answer = Ask(st, window, OverwriteQuestion(st), i, sub, kQuestionStyle);
                if (answer == win::IDCANCEL) {
                    return kEnd;
                }
                return answer == win::IDYES ? kGoOn : kBackToEditing;
            }
            case DirSubRule::Delete:
                if (verify) {
                    int answer = Ask(st, window, InfoMessage::WillDelete, i, sub, kQuestionStyle);
                    if (answer == win::IDCANCEL) {
                        return kEnd;
                    }
                    if (answer != win::IDYES) {
                        return kBackToEditing;
                    }
                }
                ShowStatus(st, window, ID_STATUS, IDS_DELETING);
                if (EmptyDirectory(st, window, sub) != 1) {
                    return kEnd;
                }
                break;
            case DirSubRule::Save:
                if (verify) {
                    int answer =
                        Ask(st, window, InfoMessage::SaveFiles, i, sub, kSaveQuestionStyle);
                    if (answer == win::IDCANCEL) {
                        return kEnd;
                    }
                    if (answer == win::IDYES) {
                        DirectoryRecord work = d;
                        SetText(work.Path, sub);
                        SetText(work.SaveDir, std::string(Text(d.SaveDir)) + *name);
                        if (AskSaveDirectory(st, window, work) != 1) {
                            return kBackToEditing;
                        }
                        ShowStatus(st, window, ID_STATUS, IDS_SAVING);
                        if (SaveDirectoryFiles(st, window, sub, Text(work.SaveDir)) != 1) {
                            return kEnd;
                        }
                    }
                }
                ShowStatus(st, window, ID_STATUS, IDS_DELETING);
                if (EmptyDirectory(st, window, sub) != 1) {
                    return kEnd;
                }
                break;
            default:
                return kGoOn;
        }
    }
    return kGoOn;
}

}  // namespace

int PrepareDirectories(InstallerState& st, win::HWND window, uint16_t& focus) {
    DirectoryRecord d;
    for (int i = 0; GetDirectory(st.script, d, i); ++i) {
        if (IsDirectoryExcluded(st, d) != 0) {
            continue;
        }
        if (IsDirectoryEmpty(Text(d.Path), kSearchFilesAndDirectories) != 0) {
            continue;
        }
        focus = static_cast<uint16_t>(i);
        if (HoldsPlainFiles(Text(d.Path))) {
            int result = ApplyRule(st, window, d, i);
            if (result != kGoOn) {
                return result;
            }
        }
        std::string path(Text(d.Path));
        AppendBackslash(path);
        SetText(d.Path, path);
        if (IsDirectoryEmpty(path, kSearchFilesAndDirectories) != 0) {
            continue;
        }
        int result = ApplySubRule(st, window, d, path, i);
        if (result != kGoOn) {
            return result;
        }
    }
    return kGoOn;
}

int MakeDirectories(InstallerState& st, win::HWND window) {
    ShowStatus(st, window, ID_STATUS, IDS_MAKING_DIRECTORIES);
    DirectoryRecord d;
    for (int i = 0; GetDirectory(st.script, d, i); ++i) {
        if (IsDirectoryExcluded(st, d) != 0) {
            continue;
        }
        if (MakeDirectoryPath(st.script, Text(d.Path)) != 1) {
            return 0;
        }
    }
    return 1;
}

int EmptyDirectory(InstallerState& st, win::HWND window, std::string_view path) {
    std::string pattern(path);
    AppendBackslash(pattern);
    pattern += "*.*";
    dos::FindData found;
    if (DirFindFirst(pattern, kSearchFiles, found) != 0) {
        DirFindClose(found);
        return 1;
    }
    const std::size_t namePos = pattern.size() - 3;  // where "*.*" begins
    BeginBusyCursor(st, win::IDC_WAIT);
    bool cancel = false;
    do {
        std::string file = pattern.substr(0, namePos) + found.name;
        dos::Remove(file);  // a file that cannot be deleted (read-only) stays
        cancel = PumpMessages(st, window, kPumpCount);
    } while (!cancel && DirFindNext(found) == 0);
    EndBusyCursor(st);
    DirFindClose(found);
    return cancel ? 0 : 1;
}

int CopyMatchingFiles(InstallerState& st, win::HWND window, std::string_view source,
                      std::string_view destination, bool newOnly) {
    TransferContext transfer = MakeTransferContext(st, window);
    const std::size_t slash = source.rfind('\\');
    const std::string_view lastName =
        slash == std::string_view::npos ? source : source.substr(slash + 1);
    if (!HasWildcard(lastName)) {
        const int result = CopyOneFile(transfer, source, destination, CopyWhole);
        if (result == 1) {
            transfer.Installed(destination, 0);
        }
        return result;
    }
    // The name position: after the last backslash, or after the drive.
    const std::size_t namePos =
        slash != std::string_view::npos ? slash + 1 : std::min<std::size_t>(2, source.size());
    const std::string sourceBase(source.substr(0, namePos));
    const std::string destBase(destination);
    dos::FindData found;
    if (DirFindFirst(source, kSearchFiles, found) != 0) {
        DirFindClose(found);
        return 1;
    }
    do {
        const std::string from = sourceBase + found.name;
        const std::string to = destBase + found.name;
        if (newOnly && dos::Exists(to)) {
            continue;
        }
        if (CopyOneFile(transfer, from, to, CopyWhole) != 1) {
            DirFindClose(found);
            return 0;
        }
        transfer.Installed(to, 0);
    } while (DirFindNext(found) == 0);
    DirFindClose(found);
    return 1;
}

int SaveDirectoryFiles(InstallerState& st, win::HWND window, std::string_view path,
                       std::string_view saveDir) {
    std::string pattern(path);
    AppendBackslash(pattern);
    pattern += "*.*";
    std::string destination(saveDir);
    AppendBackslash(destination);
    BeginBusyCursor(st, win::IDC_WAIT);
    int result = CopyMatchingFiles(st, window, pattern, destination, false);
    EndBusyCursor(st);
    return result;
}

}  // namespace install
