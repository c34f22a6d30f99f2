#include "install/script/diskettes.h"

#include "install/script/messages.h"
#include "install/script/section_fields.h"

namespace install {

namespace {
using Table = BlockTable<DisketteRecord, kMaxDiskettes>;
}

void ClearDiskettes(ScriptState& s) {
    s.diskettes.Clear();
}

int StoreDiskette(ScriptState& s, const DisketteRecord& record) {
    switch (s.diskettes.Store(record)) {
        case Table::StoreResult::Stored:
            return 1;
        case Table::StoreResult::NoMemory:
            ReportError(s, ErrorCode::NoMemory);
            return 0;
        case Table::StoreResult::Full:
            ReportError(s, ErrorCode::TooManyDiskettes, {kMaxDiskettes});
            return 0;
    }
    return 0;
}

int GetDiskette(ScriptState& s, DisketteRecord& out, int i) {
    switch (s.diskettes.Get(out, i)) {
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

int DisketteCount(const ScriptState& s) {
    return s.diskettes.Count();
}

int HaveDiskettes(const ScriptState& s) {
    return s.diskettes.Used(0) ? 1 : 0;
}

void FreeDiskettes(ScriptState& s) {
    s.diskettes.Free();
}

int CheckDisketteNames(ScriptState& s) {
    const int count = DisketteCount(s);
    for (int i = 0; i < count; ++i) {
        DisketteRecord a;
        if (s.diskettes.Get(a, i) != Table::GetResult::Got) {
            ReportError(s, ErrorCode::NoMemory);
            return 0;
        }
        if (Text(a.Name).empty()) {
            ReportError(s, ErrorCode::BadDisketteName, {ScriptLineNumber(s)});
            return 0;
        }
        for (int j = i + 1; j < count; ++j) {
            DisketteRecord b;
            if (s.diskettes.Get(b, j) != Table::GetResult::Got) {
                ReportError(s, ErrorCode::NoMemory);
                return 0;
            }
            if (Text(a.Name) == Text(b.Name)) {
                ReportError(s, ErrorCode::DuplicateDisketteName, {ScriptLineNumber(s)});
                return 0;
            }
        }
    }
    return 1;
}

int ParseDisketteSection(ScriptState& s) {
    if (HaveDiskettes(s)) {
        ReportError(s, ErrorCode::DuplicateDiskettes);
        return 0;
    }
    const std::optional<int> count = ReadRecords(s, [&](std::size_t start, int) {
        DisketteRecord record;
        Pos pos = start;
        return (pos = NextFieldOrReport(s, *pos)) &&
               (pos = StringField(s, record.Name, *pos, Trim::Trailing)) &&
               EndOfRecord(s, *pos, ErrorCode::MissingEndOfRecord) && StoreDiskette(s, record);
    });
    if (!count) {
        return 0;
    }
    if (*count == 0) {
        ReportError(s, ErrorCode::NoDiskettes);
        return 0;
    }
    return CheckDisketteNames(s);
}

}  // namespace install
