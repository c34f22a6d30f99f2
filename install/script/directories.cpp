/*
 * Reads the script's directory section into s.directories, a table that keeps each record in its
 * own memory block. ParseDirectorySection takes the records one by one: each is parsed into a
 * local DirectoryRecord, checked, and stored only when all its checks have passed. Key words are
 * compared with the records stored so far, so parsing and storing must alternate. The remaining
 * functions copy whole records in and out of the table, so changing a stored directory means
 * getting it, editing the copy and putting it back.
 */
#include "install/script/directories.h"

#include "install/script/messages.h"
#include "install/script/path_names.h"
#include "install/script/section_fields.h"
#include "install/script/table_records.h"

namespace install {

namespace {

using Table = BlockTable<DirectoryRecord, kMaxDirectories>;

// Pairs a script word with the value it sets, so a new word needs only a new table row.
template <class Value>
struct Word {
    std::string_view word;
    Value value;
};
// These are alternatives, because the record holds a single Rule. With DELETE SAVE on one record
// the later word wins and the rule is Save.
constexpr Word<DirRule> kRules[] = {{"DELETE", DirRule::Delete},
                                    {"OVERWRITE", DirRule::Overwrite},
                                    {"NEW_ONLY", DirRule::NewOnly},
                                    {"REQ_EMPTY", DirRule::ReqEmpty},
                                    {"SAVE", DirRule::Save}};
// The rule for subdirectories is kept apart from the one for the directory itself, so a record can
// combine, say, OVERWRITE with SAVE_SUB.
constexpr Word<DirSubRule> kSubRules[] = {{"DELETE_SUB", DirSubRule::Delete},
                                          {"OVERWRITE_SUB", DirSubRule::Overwrite},
                                          {"REQ_EMPTY_SUB", DirSubRule::ReqEmpty},
                                          {"SAVE_SUB", DirSubRule::Save}};
// These are flags that add up. INI_DIR and WIN_INI_DIR are two spellings of one flag. The YES and
// NO forms are separate flags, and giving both sets both.
constexpr Word<DirOption> kOptions[] = {{"VERIFY", DirOption::Verify},
                                        {"VERIFY_SUB", DirOption::VerifySub},
                                        {"NO_MIN_INSTALL", DirOption::NoMinInstall},
                                        {"NO_REINSTALL", DirOption::NoReinstall},
                                        {"NO_RUNTIME", DirOption::NoRuntime},
                                        {"USE_STICK", DirOption::UseStick},
                                        {"SAVE_STICK", DirOption::SaveStick},
                                        {"INI_DIR", DirOption::IniDir},
                                        {"WIN_INI_DIR", DirOption::IniDir},
                                        {"NEW_OPTIONAL_YES", DirOption::NewOptionalYes},
                                        {"NEW_OPTIONAL_NO", DirOption::NewOptionalNo},
                                        {"REINSTALL_OPTIONAL_YES", DirOption::ReinstallOptionalYes},
                                        {"REINSTALL_OPTIONAL_NO", DirOption::ReinstallOptionalNo},
                                        {"RUNTIME_OPTIONAL_YES", DirOption::RuntimeOptionalYes},
                                        {"RUNTIME_OPTIONAL_NO", DirOption::RuntimeOptionalNo}};

// Matches the whole word, so DELETE_SUB is not taken for DELETE. The result points into the
// constant table and stays valid; it is null when the word is not there.
template <class Value, std::size_t N>
const Word<Value>* Find(const Word<Value> (&table)[N], std::string_view word) {
    for (const auto& entry : table) {
        if (entry.word == word) {
            return &entry;
        }
    }
    return nullptr;
}

// Stores the signed number in an unsigned field, and only if parsing succeeded. A value of -1 is
// held as 4294967295, which is why the size checks convert back to signed before comparing.
Pos NumberField(ScriptState& s, uint32_t& field, std::size_t pos) {
    int32_t value = 0;
    Pos end = ParseNumber(s, value, pos, true);
    if (end) {
        field = static_cast<uint32_t>(value);
    }
    return end;
}

// Reads one record from the line at pos into record; Failed after a reported error.
ScriptResult ParseDirectoryRecord(ScriptState& s, DirectoryRecord& d, std::size_t start,
                                  int count) {
    // From here on each step runs only if the one before it returned a position, so *pos is never
    // read while empty.
    Pos pos = start;
    if (!(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, d.Name, *pos, Trim::Trailing)) ||
        !(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, d.Label, *pos, Trim::Trailing))) {
        return ScriptResult::Failed();
    }
    // A label longer than kLabelMaxWithoutMnemonic is accepted only if it contains an &. One of
    // exactly that length passes without it.
    std::string_view label = Text(d.Label);
    if (label.size() > kLabelMaxWithoutMnemonic && label.find('&') == std::string_view::npos) {
        ReportError(s, ErrorCode::StringTooLong,
                    {ScriptLineNumber(s), label, static_cast<int>(kLabelMaxWithoutMnemonic)});
        return ScriptResult::Failed();
    }
    // count is the number of records already stored, which are the ones this key word must differ
    // from.
    if (!(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, d.KeyWord, *pos, Trim::Trailing)) ||
        !CheckKeyWord(s, count, Text(d.KeyWord))) {
        return ScriptResult::Failed();
    }
    if (!(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, d.Path, *pos, Trim::Trailing)) ||
        !CheckDirectoryPath(s, Text(d.Path))) {
        return ScriptResult::Failed();
    }
    // Status text keeps its trailing spaces, unlike the name, label, key word and path.
    if (!(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, d.StatusText, *pos, Trim::No))) {
        return ScriptResult::Failed();
    }
    if (!(pos = NextFieldOrReport(s, *pos))) {
        return ScriptResult::Failed();
    }
    // Goes through a string instead of straight into the record because the text is trimmed,
    // checked and given its backslash before it is stored.
    std::string saveDir;
    if (!(pos = ParseString(s, saveDir, *pos, kPathSize))) {
        return ScriptResult::Failed();
    }
    TrimTrailingSpace(saveDir);
    // An empty save directory is accepted for now. Whether the record needs one depends on its
    // rules, which are read further on.
    if (!saveDir.empty() && !CheckDirectoryPath(s, saveDir)) {
        return ScriptResult::Failed();
    }
    AppendBackslash(saveDir);
    SetText(d.SaveDir, saveDir);

    if (!(pos = NextFieldOrReport(s, *pos)) || !(pos = NumberField(s, d.InstallSize, *pos)) ||
        !(pos = NextFieldOrReport(s, *pos)) || !(pos = NumberField(s, d.RuntimeSize, *pos)) ||
        !(pos = NextFieldOrReport(s, *pos)) || !(pos = NumberField(s, d.ReInstallSizeDiff, *pos)) ||
        !(pos = NextFieldOrReport(s, *pos)) || !(pos = NumberField(s, d.MinSizeDiff, *pos))) {
        return ScriptResult::Failed();
    }
    // Taken before the options are read, so that the size errors below name the line of the sizes
    // even if the options move the reader to a later one.
    const int sizeLine = ScriptLineNumber(s);
    if (!(pos = NextFieldOrReport(s, *pos)) || !(pos = ParseDirectoryOptions(s, d, *pos))) {
        return ScriptResult::Failed();
    }

    // The sizes are compared as the signed numbers they were read as.
    auto sz = [](uint32_t v) { return static_cast<int32_t>(v); };
    // The difference may not exceed either size, though it may equal the smaller one. With
    // InstallSize 500 and RuntimeSize 300, a MinSizeDiff of 400 passes the first comparison but
    // fails the second, and 300 is accepted.
    if (sz(d.MinSizeDiff) > sz(d.InstallSize) || sz(d.MinSizeDiff) > sz(d.RuntimeSize)) {
        ReportError(s, ErrorCode::MinSizeDiffTooLarge, {sizeLine});
        return ScriptResult::Failed();
    }
    // The same limit for ReInstallSizeDiff, with its own error so that the message names the right
    // field.
    if (sz(d.ReInstallSizeDiff) > sz(d.InstallSize) ||
        sz(d.ReInstallSizeDiff) > sz(d.RuntimeSize)) {
        ReportError(s, ErrorCode::ReInstallSizeDiffTooLarge, {sizeLine});
        return ScriptResult::Failed();
    }
    // The checks from here on tie options and rules to earlier fields, so they can run only after
    // the options at the end of the record. Both stick options need a key word.
    if (Text(d.KeyWord).empty() && d.Options.has(DirOption::UseStick)) {
        ReportError(s, ErrorCode::NoKeyWord, {"USE_STICK", ScriptLineNumber(s)});
        return ScriptResult::Failed();
    }
    if (Text(d.KeyWord).empty() && d.Options.has(DirOption::SaveStick)) {
        ReportError(s, ErrorCode::NoKeyWord, {"SAVE_STICK", ScriptLineNumber(s)});
        return ScriptResult::Failed();
    }
    // Rule and SubRule share the one save directory, so either of them being Save makes it
    // mandatory. The two tests differ only in the word they report.
    if (Text(d.SaveDir).empty() && d.Rule == DirRule::Save) {
        ReportError(s, ErrorCode::NoSaveDirectory, {"SAVE", ScriptLineNumber(s)});
        return ScriptResult::Failed();
    }
    if (Text(d.SaveDir).empty() && d.SubRule == DirSubRule::Save) {
        ReportError(s, ErrorCode::NoSaveDirectory, {"SAVE_SUB", ScriptLineNumber(s)});
        return ScriptResult::Failed();
    }
    if (!EndOfRecord(s, *pos, ErrorCode::MissingEndOfRecord)) {
        return ScriptResult::Failed();
    }
    return ScriptResult::Done();
}

}  // namespace

// Blocks still held are released too, because the table's Clear calls Free.
void ClearDirectories(ScriptState& s) {
    s.directories.Clear();
}

// No word appears in two of the tables, so the order of the lookups does not affect the result.
// Rule and SubRule are overwritten by a later word, while Options only gains flags, so the record
// should start out fresh.
Pos ParseDirectoryOptions(ScriptState& s, DirectoryRecord& record, std::size_t pos) {
    return ParseOptionWords(s, pos, [&](std::string_view word) {
        if (const auto* r = Find(kRules, word)) {
            record.Rule = r->value;
        } else if (const auto* sub = Find(kSubRules, word)) {
            record.SubRule = sub->value;
        } else if (const auto* o = Find(kOptions, word)) {
            record.Options |= o->value;
        } else {
            return false;
        }
        return true;
    });
}

// Checks a key word against the first count records of the table. The comparison is exact, and
// each record is copied out in turn, which is fine for a table this small.
ScriptResult CheckKeyWord(ScriptState& s, int count, std::string_view keyWord) {
    // Any number of directories may go without a key word, so empty ones are not treated as
    // duplicates.
    if (keyWord.empty()) {
        return ScriptResult::Done();
    }
    for (int i = 0; i < count; ++i) {
        DirectoryRecord other;
        // Any result but Got is reported as a lack of memory, an empty slot included, so count
        // must not be larger than the number of records stored.
        if (s.directories.Get(other, i) != Table::GetResult::Got) {
            ReportError(s, ErrorCode::NoMemory);
            return ScriptResult::Failed();
        }
        if (Text(other.KeyWord) == keyWord) {
            ReportError(s, ErrorCode::DuplicateKeyWord, {ScriptLineNumber(s)});
            return ScriptResult::Failed();
        }
    }
    return ScriptResult::Done();
}

// Wants a drive letter or ? followed by a colon, then leaves the rest to CheckPathNames. For
// ?:\APP the first two characters are tested here and \APP is passed on. The size test comes first
// so that a text of fewer than two characters is not indexed past its end.
ScriptResult CheckDirectoryPath(ScriptState& s, std::string_view text) {
    if (text.size() < 2 || !(IsLetter(text[0]) || text[0] == '?') || text[1] != ':') {
        ReportError(s, ErrorCode::BadDirectoryName, {ScriptLineNumber(s), text});
        return ScriptResult::Failed();
    }
    return CheckPathNames(s, text.substr(2));
}

// TooManyDirectories is the error to report if the table has no free slot.
ScriptResult StoreDirectory(ScriptState& s, const DirectoryRecord& record) {
    return StoreRecord(s, s.directories, record, ErrorCode::TooManyDirectories);
}

ScriptResult GetDirectory(ScriptState& s, DirectoryRecord& out, int i) {
    return GetRecord(s, s.directories, out, i);
}

// Replaces a record that is already there. The table's Put does not fill an empty slot, so new
// records go through StoreDirectory.
ScriptResult PutDirectory(ScriptState& s, const DirectoryRecord& in, int i) {
    return PutRecord(s, s.directories, in, i);
}

int DirectoryCount(const ScriptState& s) {
    return s.directories.Count();
}

// Slots are filled from the first one on, so the first slot alone tells whether there are records.
bool HaveDirectories(const ScriptState& s) {
    return s.directories.Used(0);
}

// Can be called more than once, because each handle is set to 0 as its block is released.
void FreeDirectories(ScriptState& s) {
    s.directories.Free();
}

// Accepts one directory section per script, with at least one record. If a later record fails,
// those stored before it stay in the table until it is cleared or freed.
ScriptResult ParseDirectorySection(ScriptState& s) {
    if (HaveDirectories(s)) {
        ReportError(s, ErrorCode::DuplicateDirectories);
        return ScriptResult::Failed();
    }
    const std::optional<int> count = ReadRecords(s, [&](std::size_t pos, int index) {
        // Tested before parsing, so a record beyond the limit is reported as one too many,
        // whatever it contains.
        if (index == kMaxDirectories) {
            ReportError(s, ErrorCode::TooManyDirectories, {kMaxDirectories});
            return false;
        }
        // A new record for each pass keeps flags from one directory out of the next. The && keeps
        // a record that failed its checks out of the table.
        DirectoryRecord record;
        return ParseDirectoryRecord(s, record, pos, index) && StoreDirectory(s, record);
    });
    // No count means that reading failed, whereas a count of 0 means that it went through without
    // finding a record. Only the second case needs an error reported here.
    if (!count) {
        return ScriptResult::Failed();
    }
    if (*count == 0) {
        ReportError(s, ErrorCode::NoDirectories);
        return ScriptResult::Failed();
    }
    return ScriptResult::Done();
}

}  // namespace install
