// Small steps the section parsers share: to the next field with its error reported, a string
// field read into a record's text field, and the end of a record.
#pragma once

#include <cstddef>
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

}  // namespace install
