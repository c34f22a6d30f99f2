#include "install/script/directories.h"

#include "install/script/messages.h"
#include "install/script/path_names.h"
#include "install/script/section_fields.h"

namespace install {

namespace {

using Table = BlockTable<DirectoryRecord, kMaxDirectories>;

struct RuleWord {
    std::string_view word;
    uint16_t value;
};
constexpr RuleWord kRules[] = {{"DELETE", RULE_DELETE},
                               {"OVERWRITE", RULE_OVERWRITE},
                               {"NEW_ONLY", RULE_NEW_ONLY},
                               {"REQ_EMPTY", RULE_REQ_EMPTY},
                               {"SAVE", RULE_SAVE}};
constexpr RuleWord kSubRules[] = {{"DELETE_SUB", RULE_DELETE_SUB},
                                  {"OVERWRITE_SUB", RULE_OVERWRITE_SUB},
                                  {"REQ_EMPTY_SUB", RULE_REQ_EMPTY_SUB},
                                  {"SAVE_SUB", RULE_SAVE_SUB}};
constexpr RuleWord kOptions[] = {{"VERIFY", DIR_VERIFY},
                                 {"VERIFY_SUB", DIR_VERIFY_SUB},
                                 {"NO_MIN_INSTALL", DIR_NO_MIN_INSTALL},
                                 {"NO_REINSTALL", DIR_NO_REINSTALL},
                                 {"NO_RUNTIME", DIR_NO_RUNTIME},
                                 {"USE_STICK", DIR_USE_STICK},
                                 {"SAVE_STICK", DIR_SAVE_STICK},
                                 {"INI_DIR", DIR_INI_DIR},
                                 {"WIN_INI_DIR", DIR_INI_DIR},
                                 {"NEW_OPTIONAL_YES", DIR_NEW_OPTIONAL_YES},
                                 {"NEW_OPTIONAL_NO", DIR_NEW_OPTIONAL_NO},
                                 {"REINSTALL_OPTIONAL_YES", DIR_REINSTALL_OPTIONAL_YES},
                                 {"REINSTALL_OPTIONAL_NO", DIR_REINSTALL_OPTIONAL_NO},
                                 {"RUNTIME_OPTIONAL_YES", DIR_RUNTIME_OPTIONAL_YES},
                                 {"RUNTIME_OPTIONAL_NO", DIR_RUNTIME_OPTIONAL_NO}};

template <std::size_t N>
const RuleWord* Find(const RuleWord (&table)[N], std::string_view word) {
    for (const auto& entry : table) {
        if (entry.word == word) {
            return &entry;
        }
    }
    return nullptr;
}

Pos NumberField(ScriptState& s, uint32_t& field, std::size_t pos) {
    int32_t value = 0;
    Pos end = ParseNumber(s, value, pos, true);
    if (end) {
        field = static_cast<uint32_t>(value);
    }
    return end;
}

// Reads one record from the line at pos into record. 1, or 0 after a reported error.
int ParseDirectoryRecord(ScriptState& s, DirectoryRecord& d, std::size_t start, int count) {
    Pos pos = start;
    if (!(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, d.Name, *pos, Trim::Trailing)) ||
        !(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, d.Label, *pos, Trim::Trailing))) {
        return 0;
    }
    std::string_view label = Text(d.Label);
    if (label.size() > kLabelMaxWithoutMnemonic && label.find('&') == std::string_view::npos) {
        ReportError(s, ErrorCode::StringTooLong,
                    {ScriptLineNumber(s), label, static_cast<int>(kLabelMaxWithoutMnemonic)});
        return 0;
    }
    if (!(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, d.KeyWord, *pos, Trim::Trailing)) ||
        !CheckKeyWord(s, count, Text(d.KeyWord))) {
        return 0;
    }
    if (!(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, d.Path, *pos, Trim::Trailing)) ||
        !CheckDirectoryPath(s, Text(d.Path))) {
        return 0;
    }
    if (!(pos = NextFieldOrReport(s, *pos)) ||
        !(pos = StringField(s, d.StatusText, *pos, Trim::No))) {
        return 0;
    }
    if (!(pos = NextFieldOrReport(s, *pos))) {
        return 0;
    }
    std::string saveDir;
    if (!(pos = ParseString(s, saveDir, *pos, kPathSize))) {
        return 0;
    }
    TrimTrailingSpace(saveDir);
    if (!saveDir.empty() && !CheckDirectoryPath(s, saveDir)) {
        return 0;
    }
    AppendBackslash(saveDir);
    SetText(d.SaveDir, saveDir);

    if (!(pos = NextFieldOrReport(s, *pos)) || !(pos = NumberField(s, d.InstallSize, *pos)) ||
        !(pos = NextFieldOrReport(s, *pos)) || !(pos = NumberField(s, d.RuntimeSize, *pos)) ||
        !(pos = NextFieldOrReport(s, *pos)) || !(pos = NumberField(s, d.ReInstallSizeDiff, *pos)) ||
        !(pos = NextFieldOrReport(s, *pos)) || !(pos = NumberField(s, d.MinSizeDiff, *pos))) {
        return 0;
    }
    const int sizeLine = ScriptLineNumber(s);
    if (!(pos = NextFieldOrReport(s, *pos)) || !(pos = ParseDirectoryOptions(s, d, *pos))) {
        return 0;
    }

    // The sizes are compared as the signed numbers they were read as.
    auto sz = [](uint32_t v) { return static_cast<int32_t>(v); };
    if (sz(d.MinSizeDiff) > sz(d.InstallSize) || sz(d.MinSizeDiff) > sz(d.RuntimeSize)) {
        ReportError(s, ErrorCode::MinSizeDiffTooLarge, {sizeLine});
        return 0;
    }
    if (sz(d.ReInstallSizeDiff) > sz(d.InstallSize) ||
        sz(d.ReInstallSizeDiff) > sz(d.RuntimeSize)) {
        ReportError(s, ErrorCode::ReInstallSizeDiffTooLarge, {sizeLine});
        return 0;
    }
    if (Text(d.KeyWord).empty() && (d.Options & DIR_USE_STICK) != 0) {
        ReportError(s, ErrorCode::NoKeyWord, {"USE_STICK", ScriptLineNumber(s)});
        return 0;
    }
    if (Text(d.KeyWord).empty() && (d.Options & DIR_SAVE_STICK) != 0) {
        ReportError(s, ErrorCode::NoKeyWord, {"SAVE_STICK", ScriptLineNumber(s)});
        return 0;
    }
    if (Text(d.SaveDir).empty() && d.Rule == RULE_SAVE) {
        ReportError(s, ErrorCode::NoSaveDirectory, {"SAVE", ScriptLineNumber(s)});
        return 0;
    }
    if (Text(d.SaveDir).empty() && d.SubRule == RULE_SAVE_SUB) {
        ReportError(s, ErrorCode::NoSaveDirectory, {"SAVE_SUB", ScriptLineNumber(s)});
        return 0;
    }
    if (!EndOfRecord(s, *pos, ErrorCode::MissingEndOfRecord)) {
        return 0;
    }
    return 1;
}

}  // namespace

void ClearDirectories(ScriptState& s) {
    s.directories.Clear();
}

Pos ParseDirectoryOptions(ScriptState& s, DirectoryRecord& record, std::size_t pos) {
    return ParseOptionWords(s, pos, [&](std::string_view word) {
        if (const RuleWord* r = Find(kRules, word)) {
            record.Rule = r->value;
        } else if (const RuleWord* sub = Find(kSubRules, word)) {
            record.SubRule = sub->value;
        } else if (const RuleWord* o = Find(kOptions, word)) {
            record.Options = static_cast<uint16_t>(record.Options | o->value);
        } else {
            return false;
        }
        return true;
    });
}

int CheckKeyWord(ScriptState& s, int count, std::string_view keyWord) {
    if (keyWord.empty()) {
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        DirectoryRecord other;
        if (s.directories.Get(other, i) != Table::GetResult::Got) {
            ReportError(s, ErrorCode::NoMemory);
            return 0;
        }
        if (Text(other.KeyWord) == keyWord) {
            ReportError(s, ErrorCode::DuplicateKeyWord, {ScriptLineNumber(s)});
            return 0;
        }
    }
    return 1;
}

int CheckDirectoryPath(ScriptState& s, std::string_view text) {
    if (text.size() < 2 || !(IsLetter(text[0]) || text[0] == '?') || text[1] != ':') {
        ReportError(s, ErrorCode::BadDirectoryName, {ScriptLineNumber(s), text});
        return 0;
    }
    return CheckPathNames(s, text.substr(2));
}

int StoreDirectory(ScriptState& s, const DirectoryRecord& record) {
    switch (s.directories.Store(record)) {
        case Table::StoreResult::Stored:
            return 1;
        case Table::StoreResult::NoMemory:
            ReportError(s, ErrorCode::NoMemory);
            return 0;
        case Table::StoreResult::Full:
            ReportError(s, ErrorCode::TooManyDirectories, {kMaxDirectories});
            return 0;
    }
    return 0;
}

int GetDirectory(ScriptState& s, DirectoryRecord& out, int i) {
    switch (s.directories.Get(out, i)) {
        case Table::GetResult::Got:
            return 1;
        case Table::GetResult::Empty:
            return 0;
        case Table::GetResult::NoMemory:
            ReportError(s, ErrorCode::NoMemory);
            return 0;
    }
    return 0;
}

int PutDirectory(ScriptState& s, const DirectoryRecord& in, int i) {
    switch (s.directories.Put(in, i)) {
        case Table::GetResult::Got:
            return 1;
        case Table::GetResult::Empty:
            return 0;
        case Table::GetResult::NoMemory:
            ReportError(s, ErrorCode::NoMemory);
            return 0;
    }
    return 0;
}

int DirectoryCount(const ScriptState& s) {
    return s.directories.Count();
}

int HaveDirectories(const ScriptState& s) {
    return s.directories.Used(0) ? 1 : 0;
}

void FreeDirectories(ScriptState& s) {
    s.directories.Free();
}

int ParseDirectorySection(ScriptState& s) {
    if (HaveDirectories(s)) {
        ReportError(s, ErrorCode::DuplicateDirectories);
        return 0;
    }
    const std::optional<int> count = ReadRecords(s, [&](std::size_t pos, int index) {
        if (index == kMaxDirectories) {
            ReportError(s, ErrorCode::TooManyDirectories, {kMaxDirectories});
            return false;
        }
        DirectoryRecord record;
        return ParseDirectoryRecord(s, record, pos, index) && StoreDirectory(s, record);
    });
    if (!count) {
        return 0;
    }
    if (*count == 0) {
        ReportError(s, ErrorCode::NoDirectories);
        return 0;
    }
    return 1;
}

}  // namespace install
