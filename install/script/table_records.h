// Storing, getting and putting the records of a table the way every section does: a heap that
// refuses a block is error 46, a full table the section's "too many" error with the number of
// slots, and a record asked for that is not there is Missing.
#pragma once

#include <cstddef>

#include "install/script/block_table.h"
#include "install/script/messages.h"
#include "install/script/script_result.h"

namespace install {

template <class Record, std::size_t Slots>
ScriptResult StoreRecord(ScriptState& s, BlockTable<Record, Slots>& table, const Record& record,
                         ErrorCode whenFull) {
    using Table = BlockTable<Record, Slots>;
    switch (table.Store(record)) {
        case Table::StoreResult::Stored:
            return ScriptResult::Done();
        case Table::StoreResult::NoMemory:
            ReportError(s, ErrorCode::NoMemory);
            return ScriptResult::Failed();
        case Table::StoreResult::Full:
            ReportError(s, whenFull, {static_cast<int>(Slots)});
            return ScriptResult::Failed();
    }
    return ScriptResult::Failed();
}

// What Get or Put gave, as a result.
template <class Result>
ScriptResult AccessResult(ScriptState& s, Result result) {
    switch (result) {
        case Result::Got:
            return ScriptResult::Done();
        case Result::Empty:
            return ScriptResult::Missing();
        case Result::NoMemory:
            ReportError(s, ErrorCode::NoMemory);
            return ScriptResult::Failed();
    }
    return ScriptResult::Failed();
}

template <class Record, std::size_t Slots>
ScriptResult GetRecord(ScriptState& s, const BlockTable<Record, Slots>& table, Record& out, int i) {
    return AccessResult(s, table.Get(out, i));
}

template <class Record, std::size_t Slots>
ScriptResult PutRecord(ScriptState& s, BlockTable<Record, Slots>& table, const Record& in, int i) {
    return AccessResult(s, table.Put(in, i));
}

}  // namespace install
