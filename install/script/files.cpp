/*
 * Turns the lines of the file section into checked file records and collects the subdirectories
 * that their destinations name. Each record is parsed, checked, stored and then searched for a
 * subdirectory, and the first step to fail ends the chain. The directory and diskette tables must
 * be filled beforehand, since a record refers to both by number. Records and subdirectory lists
 * live in ScriptState, the latter as one row of memory handles per installation directory.
 */
#include "install/script/files.h"

#include "install/script/directories.h"
#include "install/script/diskettes.h"
#include "install/script/messages.h"
#include "install/script/path_names.h"
#include "install/script/section_fields.h"
#include "install/script/table_records.h"

namespace install {

namespace {

constexpr std::size_t kExaminedBaseName = 8;
constexpr std::size_t kExaminedExtension = 4;  // the dot and three characters
constexpr std::string_view kBadFileNameCharacters = ".+[]|=/\\><:;\"";

// The asterisk and question mark are absent from the list, so wildcard names pass. The dot is in
// it, which refuses a second dot left in a base name.
bool BadFileNameCharacter(char c) {
    return IsWhiteSpace(c) || kBadFileNameCharacters.find(c) != std::string_view::npos;
}

Pos ShortField(ScriptState& s, int16_t& field, std::size_t pos) {
    int32_t value = 0;
    // The field is written only after a successful parse; on failure it keeps its earlier value.
    Pos end = ParseNumber(s, value, pos, false);
    if (end) {
        field = static_cast<int16_t>(value);
    }
    return end;
}

}  // namespace

void ClearFiles(ScriptState& s) {
    s.files.Clear();
    s.subdirectories.Free();
}

// Each recognised word adds its flag to the set, so options combine and a repeated word changes
// nothing. Words must match exactly, in capitals; returning false marks the word as unknown.
Pos ParseFileOptions(ScriptState& s, OptionSet<FileOption>& options, std::size_t pos) {
    return ParseOptionWords(s, pos, [&](std::string_view word) {
        if (word == "DIR2DIR") {
            options |= FileOption::Dir2Dir;
        } else if (word == "NO_MIN_INSTALL") {
            options |= FileOption::NoMinInstall;
        } else if (word == "NO_REINSTALL") {
            options |= FileOption::NoReinstall;
        } else if (word == "NO_RUNTIME") {
            options |= FileOption::NoRuntime;
        } else if (word == "SPECIAL") {
            options |= FileOption::Special;
        } else {
            return false;
        }
        return true;
    });
}

// Looks only behind the last backslash: A*\B.TXT gives B.TXT and so false, while DOCS\*.TXT gives
// true.
bool HasWildcard(std::string_view spec) {
    std::size_t slash = spec.rfind('\\');
    std::string_view name = slash == std::string_view::npos ? spec : spec.substr(slash + 1);
    return name.find_first_of("*?") != std::string_view::npos;
}

ScriptResult ParseFileRecord(ScriptState& s, FileRecord& r, std::size_t start) {
    // The reset matters for the options, because ParseFileOptions adds flags and does not clear
    // old ones.
    r = FileRecord{};
    Pos pos = start;
    if (!(pos = NextFieldOrReport(s, *pos)) || !(pos = ShortField(s, r.Disk, *pos)) ||
        !(pos = NextFieldOrReport(s, *pos)) || !(pos = ShortField(s, r.DestDir, *pos)) ||
        !(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, r.Source, *pos, Trim::Trailing))) {
        return ScriptResult::Failed();
    }
    std::string dest;
    if (!(pos = NextFieldOrReport(s, *pos)) || !(pos = ParseString(s, dest, *pos, kFileSpecSize))) {
        return ScriptResult::Failed();
    }
    TrimTrailingSpace(dest);
    if (!(pos = NextFieldOrReport(s, *pos)) || !(pos = ParseFileOptions(s, r.Options, *pos))) {
        return ScriptResult::Failed();
    }
    if (!EndOfRecord(s, *pos, ErrorCode::MissingEndOfRecord)) {
        return ScriptResult::Failed();
    }
    // With a wildcard source the destination is a directory, and the backslash marks it as one:
    // *.TXT with DOCS gives DOCS\, which AddSubdirectory can then recognise. An empty destination
    // stays empty, since a lone backslash would turn it into an absolute path.
    if (HasWildcard(Text(r.Source)) && !dest.empty() && dest.back() != '\\') {
        dest += '\\';
    }
    SetText(r.Dest, dest);
    return ScriptResult::Done();
}

// Splits the name into directory, base and extension and checks each. The two flags matter only
// when there is a directory part, so a bare file name passes under either setting. A drive is
// refused even where absolute paths are allowed.
ScriptResult CheckFileName(ScriptState& s, std::string_view spec, bool absoluteAllowed,
                           bool relativeAllowed) {
    if (spec.size() >= 2 && spec[1] == ':') {
        // A drive has no place in the file names of the script.
        ReportError(s, ErrorCode::BadAbsolutePath, {ScriptLineNumber(s), spec});
        return ScriptResult::Failed();
    }
    // The directory part keeps its final separator: SUB\READ.ME splits into SUB\, READ and .ME.
    // Because the last dot divides the name, A.B.C has the base A.B and is refused for its dot,
    // and .TXT has an empty base and counts as a missing name.
    std::size_t lastSeparator = spec.find_last_of("\\/");
    std::string_view dir = lastSeparator == std::string_view::npos
                               ? std::string_view()
                               : spec.substr(0, lastSeparator + 1);
    std::string_view name = spec.substr(dir.size());
    std::size_t dot = name.rfind('.');
    std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
    std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot);

    if (!dir.empty()) {
        if (!CheckPathNames(s, dir)) {
            return ScriptResult::Failed();
        }
        if (!absoluteAllowed && dir[0] == '\\') {
            ReportError(s, ErrorCode::BadAbsolutePath, {ScriptLineNumber(s), spec});
            return ScriptResult::Failed();
        }
        if (!relativeAllowed && dir[0] != '\\') {
            ReportError(s, ErrorCode::BadRelativePath, {ScriptLineNumber(s), spec});
            return ScriptResult::Failed();
        }
    }
    if (base.empty()) {
        ReportError(s, ErrorCode::MissingFileName, {ScriptLineNumber(s)});
        return ScriptResult::Failed();
    }
    // Characters past the eighth are not examined and do not cause an error: LONGFILENAME is
    // checked as LONGFILE. The extension is cut in the same way, .HTML to .HTM.
    base = base.substr(0, kExaminedBaseName);
    for (char c : base) {
        if (BadFileNameCharacter(c)) {
            ReportError(s, ErrorCode::BadFileName, {ScriptLineNumber(s), base});
            return ScriptResult::Failed();
        }
    }
    extension = extension.substr(0, kExaminedExtension);
    // Starts at 1 to skip the dot, which would otherwise be refused as a bad character.
    for (std::size_t i = 1; i < extension.size(); ++i) {
        if (BadFileNameCharacter(extension[i])) {
            ReportError(s, ErrorCode::BadFileExtension, {ScriptLineNumber(s), extension});
            return ScriptResult::Failed();
        }
    }
    return ScriptResult::Done();
}

ScriptResult CheckFileRecord(ScriptState& s, const FileRecord& r) {
    // Dir2Dir lifts the upper bound on the disk number; without it the number must name a stored
    // diskette, so two diskettes allow 0 and 1.
    bool diskOk = r.Options.has(FileOption::Dir2Dir) ? r.Disk >= 0
                                                     : (r.Disk >= 0 && r.Disk < DisketteCount(s));
    if (!diskOk) {
        ReportError(s, ErrorCode::DisketteOutOfRange, {ScriptLineNumber(s)});
        return ScriptResult::Failed();
    }
    if (r.DestDir < 0 || r.DestDir >= DirectoryCount(s)) {
        ReportError(s, ErrorCode::DirectoryOutOfRange, {ScriptLineNumber(s)});
        return ScriptResult::Failed();
    }
    if (!CheckFileName(s, Text(r.Source), true, true)) {
        return ScriptResult::Failed();
    }
    if (HasWildcard(Text(r.Source))) {
        if (r.Options.has(FileOption::Special)) {
            ReportError(s, ErrorCode::SpecialFileWildcard, {ScriptLineNumber(s)});
            return ScriptResult::Failed();
        }
        // For a wildcard source the destination is checked as a path, and empty is accepted.
        // Otherwise it must be a relative file name, so an empty one fails as a missing name.
        return Text(r.Dest).empty() ? ScriptResult::Done() : CheckPathNames(s, Text(r.Dest));
    }
    return CheckFileName(s, Text(r.Dest), false, true);
}

ScriptResult StoreFileRecord(ScriptState& s, const FileRecord& record) {
    return StoreRecord(s, s.files, record, ErrorCode::TooManyFiles);
}

ScriptResult AddSubdirectory(ScriptState& s, const FileRecord& record) {
    std::string_view dest = Text(record.Dest);
    std::size_t slash = dest.rfind('\\');
    if (slash == std::string_view::npos) {
        return ScriptResult::Done();
    }
    if (record.DestDir < 0 || record.DestDir >= kMaxDirectories) {
        return ScriptResult::Done();
    }
    std::string_view sub = dest.substr(0, slash + 1);
    auto& slots = s.subdirectories.slots[static_cast<std::size_t>(record.DestDir)];
    for (int k = 0; k < kMaxSubdirectories; ++k) {
        // Slots fill from the front, so the first empty one ends the list: reaching it proves that
        // the text is new. Clearing a slot in the middle would break this.
        if (slots[static_cast<std::size_t>(k)] == 0) {
            std::string text(sub);
            // The stored text needs its terminating zero because GetSubdirectory reads up to it; a
            // global memory block can be larger than the size requested.
            text += '\0';
            win::HGLOBAL h = NewBlock(std::as_bytes(std::span(text.data(), text.size())));
            if (h == 0) {
                ReportError(s, ErrorCode::NoMemory);
                return ScriptResult::Failed();
            }
            slots[static_cast<std::size_t>(k)] = h;
            return ScriptResult::Done();
        }
        std::optional<std::string> listed = GetSubdirectory(s, record.DestDir, k);
        if (!listed) {
            return ScriptResult::Failed();
        }
        if (*listed == sub) {
            return ScriptResult::Done();
        }
    }
    DirectoryRecord dir;
    GetDirectory(s, dir, record.DestDir);
    ReportError(s, ErrorCode::TooManySubdirectories, {Text(dir.Label), kMaxSubdirectories});
    return ScriptResult::Failed();
}

ScriptResult GetFileRecord(ScriptState& s, FileRecord& out, int i) {
    return GetRecord(s, s.files, out, i);
}

std::optional<std::string> GetSubdirectory(ScriptState& s, int i, int k) {
    if (i < 0 || i >= kMaxDirectories || k < 0 || k >= kMaxSubdirectories) {
        return std::nullopt;
    }
    win::HGLOBAL h =
        s.subdirectories.slots[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
    if (h == 0) {
        return std::nullopt;
    }
    win::GlobalLocked locked(h);
    if (!locked) {
        ReportError(s, ErrorCode::NoMemory);
        return std::nullopt;
    }
    auto bytes = locked.bytes();
    std::string text;
    for (std::byte b : bytes) {
        if (b == std::byte{0}) {
            break;
        }
        text += static_cast<char>(b);
    }
    return text;
}

bool HaveFiles(const ScriptState& s) {
    return s.files.Used(0);
}

void FreeFiles(ScriptState& s) {
    s.files.Free();
    s.subdirectories.Free();
}

ScriptResult ParseFileSection(ScriptState& s) {
    if (!HaveDirectories(s) || !HaveDiskettes(s)) {
        ReportError(s, ErrorCode::SectionOutOfSequence);
        return ScriptResult::Failed();
    }
    if (HaveFiles(s)) {
        ReportError(s, ErrorCode::DuplicateFiles);
        return ScriptResult::Failed();
    }
    const std::optional<int> count = ReadRecords(s, [&](std::size_t pos, int) {
        FileRecord record;
        // The order is needed: CheckFileRecord confirms the directory number before it selects a
        // subdirectory row. If AddSubdirectory fails, the record is already in the table.
        return ParseFileRecord(s, record, pos) && CheckFileRecord(s, record) &&
               StoreFileRecord(s, record) && AddSubdirectory(s, record);
    });
    return ScriptResult::DoneIf(count.has_value());
}

}  // namespace install
