// Small steps the section parsers share: to the next field with its error reported, and a
// string field read into a record's text field.
#pragma once

#include <cstddef>
#include <string>

#include "install/script/records.h"
#include "install/script/script_reader.h"
#include "install/script/text.h"

namespace install {

// NextField, reporting its code with the line and errorPos when no field comes.
inline Pos NextFieldOrReport(ScriptState& s, std::size_t pos) {
    int code = 0;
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

// True when a ) ends the record at pos (NextField gives code 6). Otherwise code holds what
// NextField gave (0 when it found a further field).
inline bool RecordEnds(ScriptState& s, std::size_t pos, int& code) {
    code = 0;
    return !NextField(s, pos, code) && code == 6;
}

}  // namespace install
