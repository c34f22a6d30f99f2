// Small steps the section parsers share: to the next field with its error reported, a string
// field read into a record's text field, the end of a record, and the loop over the records.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "install/script/messages.h"
#include "install/script/records.h"
#include "install/script/script_reader.h"
#include "install/script/text.h"

namespace install {

// NextField, reporting its code with the line and errorPos when no field comes.
inline Pos NextFieldOrReport(ScriptState& s, std::size_t pos) {
    ErrorCode code{};
    Pos next = NextField(s, pos, code);
    if (!next) {
        ReportFieldError(s, code);
    }
    return next;
}

enum class Trim { No, Trailing };

template <std::size_t Size>
Pos StringField(ScriptState& s, TextField<Size>& field, std::size_t pos, Trim trim) {
    std::string text;
    Pos end = ParseString(s, text, pos, Size);
    if (end) {
        if (trim == Trim::Trailing) {
            TrimTrailingSpace(text);
        }
        SetText(field, text);
    }
    return end;
}

// True when a ) ends the record at pos. Otherwise, unless reading on failed and was reported,
// reports `error`: MissingEndOfRecord with the line, or InputError with the line and the text
// that stood at pos.
inline bool EndOfRecord(ScriptState& s, std::size_t pos, ErrorCode error) {
    const std::string after(LineText(s, pos));  // NextField may read the next line over it
    ErrorCode code{};
    if (!NextField(s, pos, code) && code == ErrorCode::UnexpectedEndOfRecord) {
        return true;
    }
    if (code != kAlreadyReported) {
        if (error == ErrorCode::InputError) {
            ReportError(s, error, {ScriptLineNumber(s), after});
        } else {
            ReportError(s, error, {ScriptLineNumber(s)});
        }
    }
    return false;
}

// The line of the one record of a section that has one (application, prompt): its position, or
// nothing after a reported error (InputError when the script ends before it).
inline Pos SingleRecordLine(ScriptState& s) {
    const ScriptLine line = NextScriptLine(s);
    if (line.kind == ScriptLine::Kind::Failed) {
        return std::nullopt;
    }
    if (line.kind == ScriptLine::Kind::End) {
        ReportError(s, ErrorCode::InputError, {ScriptLineNumber(s), MessageArg::Null()});
        return std::nullopt;
    }
    return line.pos;
}

// After the one record of such a section: true when a blank line or the end of the script
// follows; otherwise false after a reported error (ExpectingBlankLine).
inline bool BlankLineFollows(ScriptState& s) {
    const ScriptLine line = NextScriptLine(s);
    if (line.kind == ScriptLine::Kind::Failed) {
        return false;
    }
    if (line.kind == ScriptLine::Kind::Line && CharAt(s, line.pos) != '\0') {
        ReportError(s, ErrorCode::ExpectingBlankLine, {ScriptLineNumber(s)});
        return false;
    }
    return true;
}

// Reads the records of a section, one to a logical line, up to a blank line or the end of the
// script, and hands each line's position and the record's index (from 0) to onRecord, which
// returns false after a reported error. Gives the number of records, or nothing after an error.
template <class OnRecord>
std::optional<int> ReadRecords(ScriptState& s, OnRecord&& onRecord) {
    for (int count = 0;; ++count) {
        const ScriptLine line = NextScriptLine(s);
        if (line.kind == ScriptLine::Kind::Failed) {
            return std::nullopt;
        }
        if (line.kind == ScriptLine::Kind::End || CharAt(s, line.pos) == '\0') {
            return count;
        }
        if (!onRecord(line.pos, count)) {
            return std::nullopt;
        }
    }
}

}  // namespace install
