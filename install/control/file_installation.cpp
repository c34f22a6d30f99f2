/*
 * Installs one file record per call, keeping in the state what the next record can reuse: the
 * target directory, the diskette number and the diskette labels. A record first has its directory
 * looked up and is tested against the exclusions and the installation mode. Then its diskette is
 * asked for if it differs from the last one, its source is waited for, its destination directories
 * are made and its files are copied. A DIR2DIR record leaves this path before the diskette step
 * and copies between two installed directories instead. Both paths report installed files through
 * an InstalledFileReports object that lives during the copy.
 */
#include "install/control/file_installation.h"

#include <optional>
#include <string>

#include "install/control/busy_cursor.h"
#include "install/control/destination_checks.h"
#include "install/control/directory_preparation.h"
#include "install/control/file_services.h"
#include "install/control/installed_files.h"
#include "install/resources/copy_resources.h"
#include "install/resources/resources.h"
#include "install/resources/string_ids.h"
#include "install/script/directories.h"
#include "install/script/diskettes.h"
#include "install/script/files.h"
#include "install/script/messages.h"
#include "install/script/path_names.h"
#include "install/script/text.h"
#include "install/transfer/special_files.h"
#include "platform/dos/dos.h"
#include "platform/user/diskette_request.h"

namespace install {

namespace {

constexpr win::UINT kDisketteStyle = win::MB_OKCANCEL | win::MB_ICONEXCLAMATION;
constexpr win::UINT kNotFoundStyle = win::MB_OKCANCEL | win::MB_ICONHAND;
constexpr win::UINT kEndStyle = win::MB_OK | win::MB_ICONHAND;

void Repaint(win::HWND window) {
    win::UpdateWindow(window);
}

// Each mode flag is paired with its own option, so one active mode with a matching option is
// enough to skip the record. With none of the three modes on, the options have no effect here.
bool SkippedInMode(const InstallerState& st, const FileRecord& f) {
    return (st.minimalMode && f.Options.has(FileOption::NoMinInstall)) ||
           (st.reinstallMode && f.Options.has(FileOption::NoReinstall)) ||
           (st.runtimeMode && f.Options.has(FileOption::NoRuntime));
}

// Tells the front end which diskette is asked for before the box waits, so that a changer can
// insert it.
void RequestDiskette(const InstallerState& st, int number) {
    const std::string_view drive = Text(st.sourceDrive);
    // drive[0] below needs a character. Without a drive only this request is dropped; AskDiskette
    // still shows its box.
    if (drive.empty()) {
        return;
    }
    win::RequestDiskette(
        dos::DisketteRequest{ToUpper(drive[0]), number, std::string(Text(st.diskLabel))});
}

int AskDiskette(InstallerState& st, win::HWND window, InfoMessage number,
                std::optional<std::string_view> first, std::optional<std::string_view> second,
                std::optional<std::string_view> third, win::UINT style) {
    // The request takes its number from the state, so the caller must store the new diskette in
    // lastDiskette before asking.
    RequestDiskette(st, st.lastDiskette);
    return ShowInstallMessage(st.script, {.owner = window,
                                          .number = number,
                                          .first = first,
                                          .second = second,
                                          .third = third,
                                          .caption = Text(st.captionText),
                                          .style = style});
}

// Accepts both separators: "EXAMPLES\*.TXT" gives "*.TXT", and a name without a separator comes
// back whole.
std::string_view LastName(std::string_view spec) {
    const std::size_t slash = spec.find_last_of("\\/");
    return slash == std::string_view::npos ? spec : spec.substr(slash + 1);
}

// Makes the directories the destination needs: the whole destination for a wildcard source
// with a directory part, else the part before the destination's last name.
ScriptResult MakeDestinationDirectories(InstallerState& st, const FileRecord& f,
                                        const std::string& destination) {
    const std::string_view dest = Text(f.Dest);
    std::string directory;
    // Only the last name decides between a pattern and a single file. With the target "C:\APP\", a
    // source "*.TXT" and Dest "LIB" make "C:\APP\LIB"; a source "A.TXT" and Dest "LIB\A.TXT" make
    // the same directory, because the file name is cut off.
    if (HasWildcard(LastName(Text(f.Source))) && !dest.empty()) {
        directory = destination;
    } else if (dest.find('\\') != std::string_view::npos) {
        directory = destination.substr(0, destination.rfind('\\'));
    } else {
        return ScriptResult::Done();
    }
    if (!MakeDirectoryPath(st.script, directory)) {
        return ScriptResult::Failed();
    }
    // The directory is recorded even if it already existed, since MakeDirectoryPath reports
    // success in both cases.
    st.installed.AddDirectory(directory);
    return ScriptResult::Done();
}

}  // namespace

ScriptResult InstallFileRecord(InstallerState& st, win::HWND window, const FileRecord& f) {
    ScriptState& s = st.script;
    // Consecutive records for one directory share the lookup and the status text. lastDirectory
    // changes only once the record has been read.
    if (f.DestDir != st.lastDirectory) {
        if (!GetDirectory(s, st.targetDirectory, f.DestDir)) {
            return ScriptResult::Failed();
        }
        std::string path(Text(st.targetDirectory.Path));
        AppendBackslash(path);
        SetText(st.targetDirectory.Path, path);
        win::SetDlgItemText(window, ID_STATUS, Text(st.targetDirectory.StatusText));
        st.lastDirectory = f.DestDir;
    }
    // This test comes before the diskette step, so the user is never asked for a diskette on
    // behalf of a record that does not apply.
    if (IsDirectoryExcluded(st, st.targetDirectory) || SkippedInMode(st, f)) {
        return ScriptResult::Done();  // the record does not apply
    }
    if (f.Options.has(FileOption::Dir2Dir)) {
        return CopyDirToDir(st, window, st.targetDirectory, f);
    }

    const std::string drive(Text(st.sourceDrive));
    // A change of number is what brings up the box; records that follow on the same diskette go
    // straight to the source check.
    if (f.Disk != st.lastDiskette) {
        DisketteRecord disk;
        if (!GetDiskette(s, disk, f.Disk)) {
            return ScriptResult::Failed();
        }
        st.diskLabel = disk.Name;
        const int16_t previous = st.lastDiskette;
        // Stored before the box because AskDiskette sends this number. The old value, kept in
        // previous, tells the first diskette from a change.
        st.lastDiskette = f.Disk;
        int answer = 0;
        // -1 means that no diskette has been asked for yet, so the box names one label. Later
        // boxes name both the diskette to take out and the one to put in.
        if (previous == -1) {
            st.previousDiskLabel = st.diskLabel;
            answer = AskDiskette(st, window, InfoMessage::InsertDiskette, Text(st.diskLabel), drive,
                                 std::nullopt, kDisketteStyle);
        } else {
            answer =
                AskDiskette(st, window, InfoMessage::ChangeDiskette, Text(st.previousDiskLabel),
                            drive, Text(st.diskLabel), kDisketteStyle);
            // Replaced only after the box has been shown, as the box still needs the old label.
            st.previousDiskLabel = st.diskLabel;
        }
        Repaint(window);
        if (answer != win::IDOK) {
            return ScriptResult::Failed();
        }
    }

    const std::string source = drive + std::string(Text(f.Source));
    // The diskette is judged by whether the source file is on it, not by its label. The box comes
    // back until a file matches or the user cancels.
    while (CountMatches(source) == 0) {
        int answer = AskDiskette(st, window, InfoMessage::DataNotFound, drive, Text(st.diskLabel),
                                 std::nullopt, kNotFoundStyle);
        if (answer != win::IDOK) {
            return ScriptResult::Failed();
        }
        Repaint(window);
    }

    // The path of the longest length has no room for its backslash in the record: add it here.
    std::string destination(Text(st.targetDirectory.Path));
    AppendBackslash(destination);
    destination += Text(f.Dest);
    if (!MakeDestinationDirectories(st, f, destination)) {
        return ScriptResult::Failed();
    }

    // Must exist before the copy starts and lives until the function returns, when its destructor
    // takes the sink out of the state again.
    InstalledFileReports reports(st, source, Text(st.diskLabel));
    // No return stands between this call and EndBusyCursor, so the saved cursor is put back on
    // failure too.
    BeginBusyCursor(st, win::IDC_WAIT);
    ScriptResult result = ScriptResult::Failed();
    // A special file goes through its own installer, which is given st.split so that a split file
    // can be joined across several records. Only a result of 1 counts as done.
    if (f.Options.has(FileOption::Special)) {
        TransferContext transfer = MakeTransferContext(st, window);
        std::string special = destination;
        result =
            ScriptResult::DoneIf(InstallSpecialFile(transfer, st.split, f, source, special) == 1);
    } else {
        result = CopyMatchingFiles(st, window, source, destination,
                                   st.targetDirectory.Rule == DirRule::NewOnly);
    }
    EndBusyCursor(st);
    return result;
}

// Here f.Disk is the index of a directory record, not a diskette number. Source and destination
// are both joined from a directory path and a name, and no diskette is asked for.
ScriptResult CopyDirToDir(InstallerState& st, win::HWND window, const DirectoryRecord& target,
                          const FileRecord& f) {
    DirectoryRecord from;
    if (!GetDirectory(st.script, from, f.Disk)) {
        ShowInstallMessage(st.script, {.owner = window,
                                       .number = InfoMessage::NoSourceDirectory,
                                       .first = Text(f.Source),
                                       .second = std::to_string(f.Disk),
                                       .caption = Text(st.captionText),
                                       .style = kEndStyle});
        return ScriptResult::Failed();
    }
    std::string source(Text(from.Path));
    AppendBackslash(source);
    std::string_view name = Text(f.Source);
    // The source path already ends with a backslash, so one at the start of the name is dropped:
    // "C:\APP\" and "\A.TXT" give "C:\APP\A.TXT".
    if (!name.empty() && name[0] == '\\') {
        name.remove_prefix(1);
    }
    source += name;
    std::string destination(Text(target.Path));
    AppendBackslash(destination);
    destination += Text(f.Dest);
    if (!MakeDestinationDirectories(st, f, destination)) {
        return ScriptResult::Failed();
    }
    InstalledFileReports reports(st, source, {});
    BeginBusyCursor(st, win::IDC_WAIT);
    const ScriptResult result = CopyMatchingFiles(st, window, source, destination, false);
    EndBusyCursor(st);
    return result;
}

}  // namespace install
