/*
 * Reads the diskette section into the table held in ScriptState and answers queries on that table.
 * Parsing refuses a second section, stores the records as it reads them, and compares their names
 * once the section has been read, because a duplicate can be judged only against the other
 * records. An empty section is an error here.
 */
#include "install/script/diskettes.h"

#include "install/script/messages.h"
#include "install/script/section_fields.h"
#include "install/script/table_records.h"

namespace install {

namespace {
using Table = BlockTable<DisketteRecord, kMaxDiskettes>;
}

void ClearDiskettes(ScriptState& s) {
    s.diskettes.Clear();
}

ScriptResult StoreDiskette(ScriptState& s, const DisketteRecord& record) {
    return StoreRecord(s, s.diskettes, record, ErrorCode::TooManyDiskettes);
}

ScriptResult GetDiskette(ScriptState& s, DisketteRecord& out, int i) {
    return GetRecord(s, s.diskettes, out, i);
}

int DisketteCount(const ScriptState& s) {
    return s.diskettes.Count();
}

bool HaveDiskettes(const ScriptState& s) {
    return s.diskettes.Used(0);
}

void FreeDiskettes(ScriptState& s) {
    s.diskettes.Free();
}

// Tests each name for emptiness and then against the names after it, so a pair is compared once:
// with three diskettes, 0-1, 0-2 and 1-2. The comparison is exact, and the first problem found
// ends the check.
ScriptResult CheckDisketteNames(ScriptState& s) {
    const int count = DisketteCount(s);
    for (int i = 0; i < count; ++i) {
        DisketteRecord a;
        if (s.diskettes.Get(a, i) != Table::GetResult::Got) {
            ReportError(s, ErrorCode::NoMemory);
            return ScriptResult::Failed();
        }
        if (Text(a.Name).empty()) {
            ReportError(s, ErrorCode::BadDisketteName, {ScriptLineNumber(s)});
            return ScriptResult::Failed();
        }
        for (int j = i + 1; j < count; ++j) {
            DisketteRecord b;
            if (s.diskettes.Get(b, j) != Table::GetResult::Got) {
                ReportError(s, ErrorCode::NoMemory);
                return ScriptResult::Failed();
            }
            if (Text(a.Name) == Text(b.Name)) {
                ReportError(s, ErrorCode::DuplicateDisketteName, {ScriptLineNumber(s)});
                return ScriptResult::Failed();
            }
        }
    }
    return ScriptResult::Done();
}

ScriptResult ParseDisketteSection(ScriptState& s) {
    if (HaveDiskettes(s)) {
        ReportError(s, ErrorCode::DuplicateDiskettes);
        return ScriptResult::Failed();
    }
    // Storing comes last in the chain, so a record with a bad field or a missing end is not added
    // to the table.
    const std::optional<int> count = ReadRecords(s, [&](std::size_t start, int) {
        DisketteRecord record;
        Pos pos = start;
        return (pos = NextFieldOrReport(s, *pos)) &&
               (pos = StringField(s, record.Name, *pos, Trim::Trailing)) &&
               EndOfRecord(s, *pos, ErrorCode::MissingEndOfRecord) && StoreDiskette(s, record);
    });
    if (!count) {
        return ScriptResult::Failed();
    }
    if (*count == 0) {
        ReportError(s, ErrorCode::NoDiskettes);
        return ScriptResult::Failed();
    }
    return CheckDisketteNames(s);
}

}  // namespace install
