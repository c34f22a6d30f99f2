// Reading install.inf: logical lines (joined at a final backslash, comments skipped), section
// headers and their dispatch, and the field readers every section parser uses. Fields are read
// in place in the one line buffer; positions are offsets into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "install/script/error_codes.h"
#include "install/script/script_result.h"
#include "install/script/script_state.h"

namespace install {

using Pos = std::optional<std::size_t>;

inline constexpr std::size_t kMaxPhysicalLine = 201;
inline constexpr std::size_t kMaxLogicalLine = 1001;
inline constexpr std::size_t kShownLongLine = 201;  // a too long logical line shows this much
inline constexpr std::size_t kMaxOptionText = 200;
inline constexpr std::string_view kScriptFileName = "install.inf";

struct ScriptLine {
    enum class Kind { Line, End, Failed };  // Failed: error 9, reported
    Kind kind = Kind::End;
    std::size_t pos = 0;
};

// Reads the whole script at path into the tables: Done when it was read and passed its checks,
// Failed after the first error was reported.
ScriptResult ReadScript(ScriptState& s, std::string_view path);

// The first character other than white space of the next logical line that is not a comment.
ScriptLine NextScriptLine(ScriptState& s);
// Steps over the ( or , at pos (reading the next line when the line ends there) to the next
// field. Without a position, code says why: 1, 6, 8, 23, or kAlreadyReported after a reported
// read error.
Pos NextField(ScriptState& s, std::size_t pos, ErrorCode& code);
// A quoted string of at most size - 1 characters. Reports error 4 or 9.
Pos ParseString(ScriptState& s, std::string& out, std::size_t pos, std::size_t size);
// A decimal number, 32 bits when wide, else its low 16 bits (signed). Reports error 5.
Pos ParseNumber(ScriptState& s, int32_t& dest, std::size_t pos, bool wide);
// The option field up to the next comma or ). Reports error 8 or 10.
Pos ParseOptionText(ScriptState& s, std::string& out, std::size_t pos, std::size_t max);
// The header line at pos and its section; Failed after a reported error.
ScriptResult DispatchSection(ScriptState& s, std::size_t pos);
// Failed after error 65.
ScriptResult CheckStickyLabels(ScriptState& s);

// ---- Helpers of the section parsers ----

inline char CharAt(const ScriptState& s, std::size_t pos) {
    return pos < kLineBufferSize ? s.reader.lineBuffer[pos] : '\0';
}
// The text of the line buffer from pos to its terminator.
std::string_view LineText(const ScriptState& s, std::size_t pos);
std::size_t SkipWhiteSpace(const ScriptState& s, std::size_t pos);
inline int ScriptLineNumber(const ScriptState& s) {
    return s.reader.scriptLine;
}
// Reports a code that NextField gave, with the line and the text from errorPos.
void ReportFieldError(ScriptState& s, ErrorCode code);

// Reads the option field at pos and hands each word to onWord, which returns false for a word
// that is not a keyword of the section (error 10 with that word). NONE is taken here.
template <class OnWord>
Pos ParseOptionWords(ScriptState& s, std::size_t pos, OnWord&& onWord);

void ReportUnknownOption(ScriptState& s, std::string_view word);

template <class OnWord>
Pos ParseOptionWords(ScriptState& s, std::size_t pos, OnWord&& onWord) {
    std::string text;
    Pos end = ParseOptionText(s, text, pos, kMaxOptionText);
    if (!end) {
        return std::nullopt;
    }
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '|')) {
            ++i;
        }
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '|') {
            ++i;
        }
        std::string_view word(text.data() + start, i - start);
        if (word.empty() || word == "NONE") {
            continue;
        }
        if (!onWord(word)) {
            ReportUnknownOption(s, word);
            return std::nullopt;
        }
    }
    return end;
}

}  // namespace install
