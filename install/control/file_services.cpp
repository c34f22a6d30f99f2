/*
 * Wraps the DOS layer in the small file-system questions and actions that the installer's other
 * steps share. The searches go through DirFindFirst, DirFindNext and DirFindClose, on which the
 * emptiness test and the match count are built; the overwrite test uses that count for the file
 * records of one directory. MakeTransferContext ties the state's script, buffer and report sink to
 * a message pump for the copying code.
 */
#include "install/control/file_services.h"

#include <string>

#include "install/control/message_pump.h"
#include "install/script/files.h"
#include "install/script/messages.h"
#include "install/script/path_names.h"
#include "install/script/text.h"
#include "platform/dos/dos.h"
#include "platform/kernel/run_report.h"

namespace install {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool SkippedInMode(const InstallerState& st, const FileRecord& f) {
    return (st.minimalMode && f.Options.has(FileOption::NoMinInstall)) ||
           (st.reinstallMode && f.Options.has(FileOption::NoReinstall)) ||
           (st.runtimeMode && f.Options.has(FileOption::NoRuntime));
}

}  // namespace

int QueryFreeSpace(char letter, uint32_t& freeBytes) {
    // DOS numbers drives from 1 for A, so 'c' becomes 'C' - 'A' + 1 = 3.
    const int drive = ToUpper(letter) - 'A' + 1;
    std::optional<uint32_t> bytes = dos::FreeSpace(drive);
    if (!bytes) {
        return -1;
    }
    freeBytes = *bytes;  // the platform saturates at 0xFFFFFFFF
    return 0;
}

// Rebuilds the path piece by piece and makes each directory that is missing. "C:\APP\LIB" passes
// "C:" over as a drive, then checks "C:\APP" and "C:\APP\LIB". Repeated and trailing separators
// add no piece. After a failure the directories already made stay.
ScriptResult MakeDirectoryPath(ScriptState& s, std::string_view path) {
    std::string built;
    std::size_t pos = 0;
    while (pos < path.size()) {
        while (pos < path.size() && IsSeparator(path[pos])) {
            ++pos;
        }
        if (pos == path.size()) {
            break;
        }
        std::size_t end = pos;
        while (end < path.size() && !IsSeparator(path[end])) {
            ++end;
        }
        const std::string_view piece = path.substr(pos, end - pos);
        pos = end;
        built += piece;
        const bool drive = piece.size() == 2 && piece[1] == ':';
        if (!drive && !dos::Exists(built) && !dos::MakeDirectory(built)) {
            platform::ReportHostRefused({.path = built,
                                         .operation = "the directory cannot be made",
                                         .reason = dos::LastErrorText()});
            ReportError(s, ErrorCode::CannotMakeDirectory, {built});
            return ScriptResult::Failed();
        }
        built += '\\';
    }
    return ScriptResult::Done();
}

// Folds each DOS error into -1, so callers cannot tell a missing directory from one without a
// match.
int DirFindFirst(std::string_view pattern, unsigned mask, dos::FindData& record) {
    return dos::FindFirst(pattern, mask, record) == 0 ? 0 : -1;
}

int DirFindNext(dos::FindData& record) {
    return dos::FindNext(record) == 0 ? 0 : -1;
}

void DirFindClose(dos::FindData& record) {
    record.state.reset();
}

bool IsDirectoryEmpty(std::string_view path, unsigned mask) {
    std::string pattern(path);
    AppendBackslash(pattern);
    pattern += "*.*";
    dos::FindData found;
    for (int r = DirFindFirst(pattern, mask, found); r == 0; r = DirFindNext(found)) {
        // A search that includes directories also returns these two entries in a subdirectory, and
        // they do not make it non-empty.
        if (found.name != "." && found.name != "..") {
            DirFindClose(found);
            return false;
        }
    }
    DirFindClose(found);
    return true;
}

int CountMatches(std::string_view pattern) {
    int count = 0;
    dos::FindData found;
    for (int r = DirFindFirst(pattern, kSearchFiles, found); r == 0; r = DirFindNext(found)) {
        ++count;
    }
    DirFindClose(found);
    return count;
}

// Walks the file records from 0 until GetFileRecord fails and stops at the first one with an
// existing match. Records that the current mode skips are passed over, as they will write nothing.
bool WouldOverwriteFiles(InstallerState& st, std::string_view path, int index, int subdirectories) {
    std::string base(path);
    AppendBackslash(base);
    FileRecord f;
    for (int k = 0; GetFileRecord(st.script, f, k); ++k) {
        if (f.DestDir != index || f.Options.has(FileOption::Dir2Dir) || SkippedInMode(st, f)) {
            continue;
        }
        const std::string_view dest = Text(f.Dest);
        const bool inSubdirectory = dest.find('\\') != std::string_view::npos;
        // Dest "LIB\A.TXT" is looked at only when subdirectories is 1, and "A.TXT" only when it is
        // 0.
        if (inSubdirectory != (subdirectories != 0)) {
            continue;
        }
        std::string pattern = base;
        if (f.Options.has(FileOption::Special)) {
            pattern += "*.*";  // what it unpacks to cannot be told in advance
        } else {
            pattern += dest;
        }
        if (CountMatches(pattern) > 0) {
            return true;
        }
    }
    return false;
}

TransferContext MakeTransferContext(InstallerState& st, win::HWND window) {
    // The pump holds a reference to st, so the context must not outlive the state.
    // InstallFileRecord sets the report sink before it calls this.
    return TransferContext{st.script, st.transfer,
                           [&st, window] { return PumpMessages(st, window, kPumpCount); },
                           st.installedFiles};
}

}  // namespace install
