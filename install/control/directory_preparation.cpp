/*
 * Clears the way for an installation and makes its directories. PrepareDirectories walks the
 * script's directory records and, for one that is in use, lets ApplyRule settle the files directly
 * in it and ApplySubRule those in its subdirectories. Both hand back a NextStep; anything but GoOn
 * ends the walk and goes straight to the caller, with focus naming the directory concerned. Where
 * files are to be saved, SaveDirectoryFiles copies them before EmptyDirectory deletes them, and a
 * failed copy returns before the deletion. MakeDirectories reads the records afresh and notes the
 * paths it made in st.installed.
 */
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
#include "install/transfer/matching_files.h"

namespace install {

namespace {

// OK is the sole button, so there is nothing to decide and callers ignore the answer.
constexpr win::UINT kStopStyle = win::MB_OK | win::MB_ICONHAND;
// Without MB_DEFBUTTON2 the first button, Yes, is preselected: pressing Enter leads to saving, not
// to deletion without a copy.
constexpr win::UINT kSaveQuestionStyle = win::MB_YESNOCANCEL | win::MB_ICONQUESTION;
// MB_DEFBUTTON2 preselects No, so a hasty Enter neither overwrites nor deletes files.
constexpr win::UINT kQuestionStyle =
    win::MB_YESNOCANCEL | win::MB_ICONQUESTION | win::MB_DEFBUTTON2;

// UpdateWindow has WM_PAINT handled at once instead of when the message queue runs dry, so the
// area a closed message box uncovered is drawn before long file work begins.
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

// Subdirectories do not count here, unlike in a search with kSearchFilesAndDirectories: a
// directory holding nothing but subdirectories skips its Rule but still comes under its SubRule.
bool HoldsPlainFiles(std::string_view path) {
    return !IsDirectoryEmpty(path, kSearchFiles);
}

// The overwrite question: 404, or 405 in a re-installation.
InfoMessage OverwriteQuestion(const InstallerState& st) {
    return st.reinstallMode ? InfoMessage::ReinstallOverwrite : InfoMessage::MayOverwrite;
}

// The files directly in directory i, by its Rule.
NextStep ApplyRule(InstallerState& st, win::HWND window, DirectoryRecord& d, int i) {
    const std::string path(Text(d.Path));
    switch (d.Rule) {
        case DirRule::ReqEmpty:
            Ask(st, window, InfoMessage::MustBeEmpty, i, path, kStopStyle);
            return NextStep::BackToEditing;
        case DirRule::Overwrite:
            // Without Verify the && stops early: no files are compared, no question is asked and
            // the installation goes on.
            if (d.Options.has(DirOption::Verify) && WouldOverwriteFiles(st, path, i, 0)) {
                int answer = Ask(st, window, OverwriteQuestion(st), i, path, kQuestionStyle);
                if (answer == win::IDCANCEL) {
                    return NextStep::EndProgram;
                }
                // No returns to editing so that another directory can be chosen; Cancel, tested
                // above, ends the program.
                if (answer != win::IDYES) {
                    return NextStep::BackToEditing;
                }
            }
            return NextStep::GoOn;
        case DirRule::Delete:
            if (d.Options.has(DirOption::Verify)) {
                int answer = Ask(st, window, InfoMessage::WillDelete, i, path, kQuestionStyle);
                if (answer == win::IDCANCEL) {
                    return NextStep::EndProgram;
                }
                if (answer != win::IDYES) {
                    return NextStep::BackToEditing;
                }
            }
            ShowStatus(st, window, ID_STATUS, IDS_DELETING);
            // EmptyDirectory fails when the user cancels during the deletion, hence EndProgram and
            // not a return to editing.
            return EmptyDirectory(st, window, path) ? NextStep::GoOn : NextStep::EndProgram;
        case DirRule::Save: {
            int answer = Ask(st, window, InfoMessage::SaveFiles, i, path, kSaveQuestionStyle);
            if (answer == win::IDCANCEL) {
                return NextStep::EndProgram;
            }
            // No falls through to the deletion below: it declines the copy, not the emptying.
            // Cancel is the answer that keeps the files.
            if (answer == win::IDYES) {
                // The dialog works on d itself, so a save directory it stores there is the one
                // used below, and also the starting point for the subdirectories in ApplySubRule.
                if (!AskSaveDirectory(st, window, d)) {
                    return NextStep::BackToEditing;
                }
                ShowStatus(st, window, ID_STATUS, IDS_SAVING);
                if (!SaveDirectoryFiles(st, window, path, Text(d.SaveDir))) {
                    return NextStep::BackToEditing;
                }
            }
            ShowStatus(st, window, ID_STATUS, IDS_DELETING);
            return EmptyDirectory(st, window, path) ? NextStep::GoOn : NextStep::EndProgram;
        }
        default:  // NEW_ONLY: existing files stay and are never overwritten
            return NextStep::GoOn;
    }
}

// The files in the install subdirectories of directory i, by its SubRule. base is the
// directory's path with a trailing backslash.
NextStep ApplySubRule(InstallerState& st, win::HWND window, const DirectoryRecord& d,
                      const std::string& base, int i) {
    const bool verify = d.Options.has(DirOption::VerifySub);
    for (int k = 0; k < kMaxSubdirectories; ++k) {
        std::optional<std::string> name = GetSubdirectory(st.script, i, k);
        // The first index without a name ends the list, which may be shorter than
        // kMaxSubdirectories.
        if (!name) {
            break;
        }
        // Relies on the trailing backslash of base: "C:\APP\" and "DATA" give "C:\APP\DATA".
        const std::string sub = base + *name;
        if (!HoldsPlainFiles(sub)) {
            continue;
        }
        switch (d.SubRule) {
            case DirSubRule::ReqEmpty:
                Ask(st, window, InfoMessage::SubMustBeEmpty, i, sub, kStopStyle);
                return NextStep::BackToEditing;
            // Each way out of this case returns, so the question comes at most once per directory,
            // and the comparison is given base, not sub. Delete and Save instead break and move on
            // to the next subdirectory.
            case DirSubRule::Overwrite: {
                if (!verify) {
                    return NextStep::GoOn;
                }
                if (!WouldOverwriteFiles(st, base, i, 1)) {
                    return NextStep::GoOn;
                }
                int answer = Ask(st, window, OverwriteQuestion(st), i, sub, kQuestionStyle);
                if (answer == win::IDCANCEL) {
                    return NextStep::EndProgram;
                }
                return answer == win::IDYES ? NextStep::GoOn : NextStep::BackToEditing;
            }
            case DirSubRule::Delete:
                if (verify) {
                    int answer = Ask(st, window, InfoMessage::WillDelete, i, sub, kQuestionStyle);
                    if (answer == win::IDCANCEL) {
                        return NextStep::EndProgram;
                    }
                    if (answer != win::IDYES) {
                        return NextStep::BackToEditing;
                    }
                }
                ShowStatus(st, window, ID_STATUS, IDS_DELETING);
                if (!EmptyDirectory(st, window, sub)) {
                    return NextStep::EndProgram;
                }
                break;
            case DirSubRule::Save:
                if (verify) {
                    int answer =
                        Ask(st, window, InfoMessage::SaveFiles, i, sub, kSaveQuestionStyle);
                    if (answer == win::IDCANCEL) {
                        return NextStep::EndProgram;
                    }
                    if (answer == win::IDYES) {
                        // A copy, because the dialog needs this subdirectory's own paths; writing
                        // them into d would carry them over to the next subdirectory.
                        DirectoryRecord work = d;
                        SetText(work.Path, sub);
                        SetText(work.SaveDir, std::string(Text(d.SaveDir)) + *name);
                        if (!AskSaveDirectory(st, window, work)) {
                            return NextStep::BackToEditing;
                        }
                        ShowStatus(st, window, ID_STATUS, IDS_SAVING);
                        if (!SaveDirectoryFiles(st, window, sub, Text(work.SaveDir))) {
                            return NextStep::EndProgram;
                        }
                    }
                }
                ShowStatus(st, window, ID_STATUS, IDS_DELETING);
                if (!EmptyDirectory(st, window, sub)) {
                    return NextStep::EndProgram;
                }
                break;
            default:
                return NextStep::GoOn;
        }
    }
    return NextStep::GoOn;
}

}  // namespace

// Stops at the first directory whose answer is not GoOn. Directories handled before it are not
// restored, but one already emptied passes the emptiness test on a later call and raises no second
// question.
NextStep PrepareDirectories(InstallerState& st, win::HWND window, uint16_t& focus) {
    DirectoryRecord d;
    for (int i = 0; GetDirectory(st.script, d, i); ++i) {
        if (IsDirectoryExcluded(st, d)) {
            continue;
        }
        if (IsDirectoryEmpty(Text(d.Path), kSearchFilesAndDirectories)) {
            continue;
        }
        // Set before any question, so that a return to editing can point at this directory;
        // excluded and empty directories leave focus as it was.
        focus = static_cast<uint16_t>(i);
        if (HoldsPlainFiles(Text(d.Path))) {
            NextStep result = ApplyRule(st, window, d, i);
            if (result != NextStep::GoOn) {
                return result;
            }
        }
        // ApplySubRule appends subdirectory names directly to this path, so the backslash must be
        // there first.
        std::string path(Text(d.Path));
        AppendBackslash(path);
        SetText(d.Path, path);
        // Asked again because the Rule may just have deleted the last contents; with nothing left,
        // the SubRule has no work.
        if (IsDirectoryEmpty(path, kSearchFilesAndDirectories)) {
            continue;
        }
        NextStep result = ApplySubRule(st, window, d, path, i);
        if (result != NextStep::GoOn) {
            return result;
        }
    }
    return NextStep::GoOn;
}

ScriptResult MakeDirectories(InstallerState& st, win::HWND window) {
    ShowStatus(st, window, ID_STATUS, IDS_MAKING_DIRECTORIES);
    DirectoryRecord d;
    for (int i = 0; GetDirectory(st.script, d, i); ++i) {
        if (IsDirectoryExcluded(st, d)) {
            continue;
        }
        if (!MakeDirectoryPath(st.script, Text(d.Path))) {
            return ScriptResult::Failed();
        }
        // Recorded after the path was made, so a failure leaves in st.installed just the
        // directories that succeeded before it.
        st.installed.AddDirectory(Text(d.Path));
    }
    return ScriptResult::Done();
}

// Deletes the plain files and leaves subdirectories alone. Done means that the search ran to its
// end, not that the directory is empty. After a cancel the files already deleted stay deleted.
ScriptResult EmptyDirectory(InstallerState& st, win::HWND window, std::string_view path) {
    std::string pattern(path);
    AppendBackslash(pattern);
    pattern += "*.*";
    dos::FindData found;
    // Nothing to delete counts as success; returning before BeginBusyCursor keeps the cursor
    // brackets paired.
    if (DirFindFirst(pattern, kSearchFiles, found) != 0) {
        DirFindClose(found);
        return ScriptResult::Done();
    }
    // For "C:\APP\*.*", 10 characters long, this is 7, so the loop puts each found name after
    // "C:\APP\".
    const std::size_t namePos = pattern.size() - 3;  // where "*.*" begins
    BeginBusyCursor(st, win::IDC_WAIT);
    bool cancel = false;
    do {
        std::string file = pattern.substr(0, namePos) + found.name;
        dos::Remove(file);  // a file that cannot be deleted (read-only) stays
        // Pumping after each file keeps the window responsive and lets a cancel take effect
        // between two files; the loop then skips the next search.
        cancel = PumpMessages(st, window, kPumpCount);
    } while (!cancel && DirFindNext(found) == 0);
    EndBusyCursor(st);
    DirFindClose(found);
    return ScriptResult::DoneIf(!cancel);
}

ScriptResult CopyMatchingFiles(InstallerState& st, win::HWND window, std::string_view source,
                               std::string_view destination, bool newOnly) {
    TransferContext transfer = MakeTransferContext(st, window);
    // The TransferContext argument selects the overload of the transfer code, so this is no
    // recursion. A result of 1 alone counts as success.
    return ScriptResult::DoneIf(CopyMatchingFiles(transfer, source, destination, newOnly) == 1);
}

ScriptResult SaveDirectoryFiles(InstallerState& st, win::HWND window, std::string_view path,
                                std::string_view saveDir) {
    std::string pattern(path);
    AppendBackslash(pattern);
    pattern += "*.*";
    std::string destination(saveDir);
    AppendBackslash(destination);
    BeginBusyCursor(st, win::IDC_WAIT);
    const ScriptResult result = CopyMatchingFiles(st, window, pattern, destination, false);
    // Runs before the result is returned, so the cursor is restored after a failed copy too.
    EndBusyCursor(st);
    return result;
}

}  // namespace install
