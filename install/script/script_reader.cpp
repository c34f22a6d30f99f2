/*
 * Reads the installation script and fills the tables of ScriptState. ReadScript clears the tables,
 * passes each bracketed label to DispatchSection, and at the end checks the sections against each
 * other. The field helpers share one line buffer and pass offsets into it, each returning where
 * the next is to start. Loading another line, which NextField may do, overwrites that buffer and
 * makes earlier offsets and views useless. Errors are reported where they are found, except that
 * NextField hands its code back to the caller.
 */
#include "install/script/script_reader.h"

#include <algorithm>
#include <array>

#include "install/script/application.h"
#include "install/script/directories.h"
#include "install/script/diskettes.h"
#include "install/script/files.h"
#include "install/script/info_messages.h"
#include "install/script/messages.h"
#include "install/script/prompt.h"
#include "install/script/text.h"

namespace install {

namespace {

// Failed means that the error box has already been requested, so callers pass the failure up
// without reporting it again.
enum class LogicalLine { Read, End, Failed };

// Reads physical lines into the line buffer until one does not end in a backslash.
LogicalLine ReadLogicalLine(ScriptState& s) {
    auto& r = s.reader;
    auto& buf = r.lineBuffer;
    buf[0] = '\0';
    std::size_t length = 0;
    std::array<char, ScriptFile::kPhysicalLineRead + 1> piece{};
    for (;;) {
        // Physical lines are counted, so an error in a joined line carries the number of the last
        // piece read.
        ++r.scriptLine;
        std::size_t read = r.scriptFile.ReadLine(piece);
        if (r.scriptFile.Failed()) {
            ReportError(s, ErrorCode::ReadFailed, {std::string_view(r.scriptFile.Path())});
            return LogicalLine::Failed;
        }
        if (read == 0) {
            buf[0] = '\0';  // an unfinished join is dropped
            return LogicalLine::End;
        }
        // The piece ends at its first zero byte, as a terminated text would.
        std::size_t n = static_cast<std::size_t>(
            std::find(piece.begin(), piece.begin() + read, '\0') - piece.begin());
        bool lineEnd = n > 0 && piece[n - 1] == '\n';
        // A full piece without a line feed belongs to a line that is too long. A line of 201
        // characters still passes, because its line feed is the 202nd.
        if (!lineEnd && n == ScriptFile::kPhysicalLineRead) {
            ReportError(s, ErrorCode::StringTooLong,
                        {ScriptLineNumber(s), std::string_view(piece.data(), n),
                         static_cast<int>(kMaxPhysicalLine)});
            return LogicalLine::Failed;
        }
        std::size_t textEnd = lineEnd ? n - 1 : n;
        bool goesOn = textEnd > 0 && piece[textEnd - 1] == '\\';
        if (goesOn) {
            // Drops the backslash and any line feed after it, so a piece "ab\" followed by "cd" is
            // joined as "abcd". Blanks at the start of the next piece are kept, and the last piece
            // keeps its line feed.
            n = textEnd - 1;
        }
        // Equality is refused too, because the terminator needs one more byte after the text.
        if (length + n >= kLineBufferSize) {
            std::string shown(buf.data(), std::min(length, kShownLongLine));
            shown += "...";
            ReportError(s, ErrorCode::StringTooLong,
                        {ScriptLineNumber(s), shown, static_cast<int>(kMaxLogicalLine)});
            return LogicalLine::Failed;
        }
        std::copy_n(piece.begin(), n, buf.begin() + static_cast<std::ptrdiff_t>(length));
        length += n;
        buf[length] = '\0';
        if (!goesOn) {
            return LogicalLine::Read;
        }
    }
}

using ascii::EqualNoCase;

// Closes the script on every way out of ReadScript.
struct CloseOnExit {
    ScriptFile& file;
    ~CloseOnExit() { file.Close(); }
};

}  // namespace

// The view points into the line buffer, so it must be used or copied before another line is read.
std::string_view LineText(const ScriptState& s, std::size_t pos) {
    const auto& buf = s.reader.lineBuffer;
    if (pos >= kLineBufferSize) {
        return {};
    }
    std::size_t end = pos;
    while (end < kLineBufferSize && buf[end] != '\0') {
        ++end;
    }
    return std::string_view(buf.data() + pos, end - pos);
}

std::size_t SkipWhiteSpace(const ScriptState& s, std::size_t pos) {
    while (pos < kLineBufferSize && s.reader.lineBuffer[pos] != '\0' &&
           IsWhiteSpace(s.reader.lineBuffer[pos])) {
        ++pos;
    }
    return pos;
}

// Relies on errorPos being an offset into the line still in the buffer, so it has to be called
// before another line is read. NextField sets errorPos for each code it returns except
// kAlreadyReported, for which ReportError shows nothing.
void ReportFieldError(ScriptState& s, ErrorCode code) {
    ReportError(s, code, {ScriptLineNumber(s), LineText(s, s.reader.errorPos)});
}

void ReportUnknownOption(ScriptState& s, std::string_view word) {
    ReportError(s, ErrorCode::UnknownOption, {ScriptLineNumber(s), word});
}

// Skips comment lines but returns blank ones, with the position at the terminator. Lines are
// joined before the test for '#', so a comment that ends in a backslash takes the next physical
// line with it.
ScriptLine NextScriptLine(ScriptState& s) {
    for (;;) {
        LogicalLine got = ReadLogicalLine(s);
        if (got == LogicalLine::End) {
            return {ScriptLine::Kind::End, 0};
        }
        if (got == LogicalLine::Failed) {
            return {ScriptLine::Kind::Failed, 0};
        }
        std::size_t pos = SkipWhiteSpace(s, 0);
        if (CharAt(s, pos) != '#') {
            return {ScriptLine::Kind::Line, pos};
        }
    }
}

// Steps over the '(' or ',' at pos and returns the offset of the field after it: for ", 12)" at
// offset 0 the result is 2. When the separator ends the line, the record continues on the next
// script line, and a blank line there is an error.
Pos NextField(ScriptState& s, std::size_t pos, ErrorCode& code) {
    pos = SkipWhiteSpace(s, pos);
    char c = CharAt(s, pos);
    if (c == '(' || c == ',') {
        pos = SkipWhiteSpace(s, pos + 1);
        if (CharAt(s, pos) == '\0') {
            ScriptLine line = NextScriptLine(s);
            if (line.kind == ScriptLine::Kind::Failed) {
                code = kAlreadyReported;
                return std::nullopt;
            }
            if (line.kind == ScriptLine::Kind::End) {
                code = ErrorCode::UnexpectedEndOfRecord;
                // The end of the file leaves an empty buffer, so offset 0 shows no text, while the
                // old offset could still reach characters of the previous line.
                s.reader.errorPos = 0;
                return std::nullopt;
            }
            pos = line.pos;
            if (CharAt(s, pos) == '\0') {
                code = ErrorCode::UnexpectedEndOfRecord;
                s.reader.errorPos = pos;
                return std::nullopt;
            }
        }
        return pos;
    }
    // The code tells what stood where a separator was expected. After the number in "12)", for
    // example, the ')' gives UnexpectedEndOfRecord.
    switch (c) {
        case '\0':
            code = ErrorCode::UnexpectedEndOfLine;
            break;
        case ')':
            code = ErrorCode::UnexpectedEndOfRecord;
            break;
        case '[':
            code = ErrorCode::ExpectingBlankLine;
            break;
        default:
            code = ErrorCode::InputError;
            break;
    }
    s.reader.errorPos = pos;
    return std::nullopt;
}

// Here size counts the terminator, so at most size - 1 characters are accepted, and a doubled
// quote counts as one. The input "a""b" yields the three characters a"b, which pass with size 4
// and are too long with size 3. The result is the offset just after the closing quote; after a
// failure, out may hold part of the text.
Pos ParseString(ScriptState& s, std::string& out, std::size_t pos, std::size_t size) {
    auto& buf = s.reader.lineBuffer;
    s.reader.errorPos = pos;
    if (CharAt(s, pos) != '"') {
        ReportError(s, ErrorCode::BadString, {ScriptLineNumber(s), LineText(s, pos)});
        return std::nullopt;
    }
    out.clear();
    std::size_t p = pos + 1;
    bool closed = false;
    while (out.size() < size) {
        char c = CharAt(s, p);
        if (c == '\0') {
            break;
        }
        if (c == '"') {
            if (CharAt(s, p + 1) == '"') {
                out += '"';
                p += 2;
                continue;
            }
            closed = true;
            break;
        }
        out += c;
        ++p;
    }
    if (out.size() >= size) {
        // Too long: show the whole quoted string, up to its closing quote.
        std::size_t q = p;
        while (CharAt(s, q) != '\0') {
            if (CharAt(s, q) == '"') {
                if (CharAt(s, q + 1) == '"') {
                    q += 2;
                    continue;
                }
                // Ends the line just after the closing quote, so that the error shows this string
                // alone. The rest of the line is lost, which is acceptable only because parsing
                // fails here.
                buf[q + 1] = '\0';
                break;
            }
            ++q;
        }
        ReportError(s, ErrorCode::StringTooLong,
                    {ScriptLineNumber(s), LineText(s, pos), static_cast<int>(size - 1)});
        return std::nullopt;
    }
    if (!closed) {
        ReportError(s, ErrorCode::BadString, {ScriptLineNumber(s), ""});
        return std::nullopt;
    }
    return p + 1;
}

// Returns the offset of the first character after the digits and does not judge that character; a
// following NextField refuses it unless it is a blank or a separator.
Pos ParseNumber(ScriptState& s, int32_t& dest, std::size_t pos, bool wide) {
    char c = CharAt(s, pos);
    if (!IsDigit(c) && c != '-') {
        ReportError(s, ErrorCode::BadNumber, {ScriptLineNumber(s), LineText(s, pos)});
        return std::nullopt;
    }
    std::size_t p = pos;
    bool negative = false;
    if (c == '-') {
        negative = true;
        ++p;
    }
    // Unsigned arithmetic wraps modulo 2^32 where signed overflow would be undefined. Negation
    // works the same way: 0 - 5 gives 4294967291, which is stored as -5.
    uint32_t value = 0;
    while (IsDigit(CharAt(s, p))) {
        value = value * 10u + static_cast<uint32_t>(CharAt(s, p) - '0');
        ++p;
    }
    if (negative) {
        value = 0u - value;
    }
    // Without wide, only the low 16 bits are kept and read as signed, so "40000" becomes 40000 -
    // 65536 = -25536.
    dest = wide ? static_cast<int32_t>(value)
                : static_cast<int32_t>(static_cast<int16_t>(static_cast<uint16_t>(value)));
    return p;
}

// Stops at the ',' or ')' without taking it, so that NextField can start from the returned offset.
// Blanks before the separator stay in the text. Unlike size in ParseString, max counts characters
// only, so a text of exactly max characters passes.
Pos ParseOptionText(ScriptState& s, std::string& out, std::size_t pos, std::size_t max) {
    std::size_t q = pos;
    while (CharAt(s, q) != '\0' && CharAt(s, q) != ',' && CharAt(s, q) != ')') {
        ++q;
    }
    if (CharAt(s, q) == '\0') {
        ReportError(s, ErrorCode::UnexpectedEndOfLine, {ScriptLineNumber(s)});
        return std::nullopt;
    }
    if (q - pos > max) {
        ReportError(s, ErrorCode::UnknownOption, {ScriptLineNumber(s), LineText(s, pos)});
        return std::nullopt;
    }
    out.assign(s.reader.lineBuffer.data() + pos, q - pos);
    return q;
}

// Expects pos at the '['. The parser chosen reads on from the same file, and after it succeeds
// ReadScript continues with the line following the last one it took.
ScriptResult DispatchSection(ScriptState& s, std::size_t pos) {
    std::string_view rest = LineText(s, pos + 1);
    std::size_t close = rest.find(']');
    if (close == std::string_view::npos) {
        ReportError(s, ErrorCode::BadLabel, {ScriptLineNumber(s), ""});
        return ScriptResult::Failed();
    }
    std::string name(rest.substr(0, close));
    // Steps over the '[', the name and the ']': for "[file]" at offset 0, close is 4 and the check
    // starts at offset 6. Only white space may follow the label, so even a comment there is an
    // error.
    std::size_t after = SkipWhiteSpace(s, pos + 1 + close + 1);
    if (CharAt(s, after) != '\0') {
        ReportError(s, ErrorCode::BadLabel, {ScriptLineNumber(s), LineText(s, after)});
        return ScriptResult::Failed();
    }
    if (EqualNoCase(name, "application")) {
        return ParseApplicationSection(s);
    }
    if (EqualNoCase(name, "prompt")) {
        return ParsePromptSection(s);
    }
    if (EqualNoCase(name, "directory")) {
        return ParseDirectorySection(s);
    }
    if (EqualNoCase(name, "diskette")) {
        return ParseDisketteSection(s);
    }
    if (EqualNoCase(name, "file")) {
        return ParseFileSection(s);
    }
    if (EqualNoCase(name, "infomsg") || EqualNoCase(name, "dirinfomsg")) {
        return ParseInfoMessageSection(s);
    }
    ReportError(s, ErrorCode::UnknownLabel, {ScriptLineNumber(s), name});
    return ScriptResult::Failed();
}

// Has to run after the whole script is read, because it compares the application record with the
// directories and the prompt. A WIN.INI label satisfies every sticky option at once; without one,
// the first record that uses such an option is reported.
ScriptResult CheckStickyLabels(ScriptState& s) {
    if (!Text(s.application.WinIniLabel).empty()) {
        return ScriptResult::Done();
    }
    const int count = DirectoryCount(s);
    for (int i = 0; i < count; ++i) {
        DirectoryRecord dir;
        if (!GetDirectory(s, dir, i)) {
            return ScriptResult::Failed();  // error 46, reported
        }
        if (dir.Options.hasAny(DirOption::UseStick | DirOption::SaveStick)) {
            // A directory with both options set is reported for USE_STICK only.
            std::string_view option =
                dir.Options.has(DirOption::UseStick) ? "USE_STICK" : "SAVE_STICK";
            ReportError(s, ErrorCode::StickyWithoutWinIniLabel, {option, Text(dir.Label)});
            return ScriptResult::Failed();
        }
    }
    if (HavePrompt(s)) {
        const PromptRecord& p = s.prompt.record;
        if (p.Options.has(PromptOption::UseStick)) {
            ReportError(s, ErrorCode::StickyWithoutWinIniLabel, {"USE_STICK", Text(p.KeyWord)});
            return ScriptResult::Failed();
        }
        if (p.Options.has(PromptOption::SaveStick)) {
            ReportError(s, ErrorCode::StickyWithoutWinIniLabel, {"SAVE_STICK", Text(p.KeyWord)});
            return ScriptResult::Failed();
        }
    }
    return ScriptResult::Done();
}

ScriptResult ReadScript(ScriptState& s, std::string_view path) {
    auto& r = s.reader;
    r.scriptLine = 0;
    r.errorPos = 0;
    r.lineBuffer[0] = '\0';
    if (!r.scriptFile.Open(path)) {
        ReportError(s, ErrorCode::CannotOpenInput, {path});
        return ScriptResult::Failed();
    }
    CloseOnExit closer{r.scriptFile};

    // The tables are cleared only after the file has opened, so a script that cannot be opened
    // leaves their earlier contents in place.
    ClearApplication(s);
    ClearPrompt(s);
    ClearDirectories(s);
    ClearDiskettes(s);
    ClearFiles(s);
    ClearInfoMessages(s);

    for (;;) {
        ScriptLine line = NextScriptLine(s);
        if (line.kind == ScriptLine::Kind::Failed) {
            return ScriptResult::Failed();
        }
        if (line.kind == ScriptLine::Kind::End) {
            break;
        }
        char c = CharAt(s, line.pos);
        if (c == '\0' || c == '#') {
            continue;
        }
        if (c == '[') {
            if (!DispatchSection(s, line.pos)) {
                return ScriptResult::Failed();
            }
            continue;
        }
        // Closes the file before the error box is shown, not after it; closer then merely repeats
        // the reset.
        r.scriptFile.Close();
        ReportError(s, ErrorCode::InputError, {ScriptLineNumber(s), LineText(s, line.pos)});
        return ScriptResult::Failed();
    }
    r.scriptFile.Close();
    // These three sections are required, and the first one missing is reported. Files, a prompt
    // and replacement messages are not demanded here.
    if (!HaveApplication(s)) {
        ReportError(s, ErrorCode::NoApplication);
        return ScriptResult::Failed();
    }
    if (!HaveDirectories(s)) {
        ReportError(s, ErrorCode::NoDirectories);
        return ScriptResult::Failed();
    }
    if (!HaveDiskettes(s)) {
        ReportError(s, ErrorCode::NoDiskettes);
        return ScriptResult::Failed();
    }
    return CheckStickyLabels(s);
}

}  // namespace install
