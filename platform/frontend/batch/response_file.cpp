/*
 * Reads a response file into rules and writes rules back in the same syntax. LoadResponseFile
 * brings the file into memory up to a size limit and hands it to ParseResponseFile, which cuts it
 * into lines; ParseLine then takes each line apart with the tokens of a LineReader. The first
 * error ends the parse, and its text travels up with the file name and line number in front.
 * FormatRule and FormatAction go the other way, with keywords in one fixed spelling.
 */
#include "platform/frontend/batch/response_file.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/ascii/ascii_case.h"

namespace batch {

namespace {

struct ButtonEntry {
    Button button;
    std::string_view name;
};
constexpr std::array<ButtonEntry, 7> kButtons = {{
    {Button::OK, "OK"},
    {Button::Cancel, "Cancel"},
    {Button::Yes, "Yes"},
    {Button::No, "No"},
    {Button::Abort, "Abort"},
    {Button::Retry, "Retry"},
    {Button::Ignore, "Ignore"},
}};

using ascii::EqualNoCase;

// A word of the file as it may appear in a message: printable ASCII kept, other bytes as \xNN,
// cut after a few dozen characters so the message stays one short line.
std::string Shown(std::string_view word) {
    constexpr std::size_t kShownMax = 40;
    std::string out;
    std::size_t count = 0;
    for (unsigned char c : word) {
        // The limit counts bytes of the word, not characters written, so forty escaped bytes give
        // 160 characters. A word of exactly forty bytes gets no dots, because the test only fires
        // when a further byte follows.
        if (count == kShownMax) {
            out += "...";
            break;
        }
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
        ++count;
    }
    return out;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The quoted flag is kept because the grammar depends on it: a keyword, button, number or drive
// counts only when bare, and a text only when quoted.
struct Token {
    bool quoted = false;
    std::string text;
};

// Splits one line into words and quoted texts, stopping at a comment.
class LineReader {
  public:
    // Only a view is held, so the line's characters must outlive the reader.
    explicit LineReader(std::string_view line) : line_(line) {}

    // Next token; nullopt at the end of the line (or at a comment). Sets error_ on a bad quote.
    std::optional<Token> Next() {
        while (pos_ < line_.size() && IsBlank(line_[pos_])) {
            ++pos_;
        }
        if (pos_ >= line_.size() || line_[pos_] == '#') {
            // Moving to the end makes every later call return nullopt too, so nothing after the
            // comment sign is ever read.
            pos_ = line_.size();
            return std::nullopt;
        }
        Token token;
        if (line_[pos_] == '"') {
            token.quoted = true;
            ++pos_;
            for (;;) {
                if (pos_ >= line_.size()) {
                    error_ = "a quoted text is not closed";
                    return std::nullopt;
                }
                char c = line_[pos_++];
                if (c == '"') {
                    // A doubled quote stands for one quote character: "a""b" reads as a"b. A
                    // backslash has no special meaning, so DOS paths are written as they are.
                    if (pos_ < line_.size() && line_[pos_] == '"') {
                        token.text += '"';
                        ++pos_;
                        continue;
                    }
                    break;
                }
                token.text += c;
            }
            // Without this test "Ready"OK would pass as two tokens. A comment may follow the quote
            // directly.
            if (pos_ < line_.size() && !IsBlank(line_[pos_]) && line_[pos_] != '#') {
                error_ = "a space must follow the closing quote";
                return std::nullopt;
            }
            return token;
        }
        std::size_t start = pos_;
        // A comment sign ends a bare word even without a blank before it: OK#note gives OK.
        while (pos_ < line_.size() && !IsBlank(line_[pos_]) && line_[pos_] != '"' &&
               line_[pos_] != '#') {
            ++pos_;
        }
        if (pos_ < line_.size() && line_[pos_] == '"') {
            error_ = "a quote inside the word \"" + Shown(line_.substr(start, pos_ - start)) + "\"";
            return std::nullopt;
        }
        token.text = std::string(line_.substr(start, pos_ - start));
        return token;
    }

    // Next returns nullopt both at the end of the line and on a bad quote, so callers have to look
    // here after each call before they take nullopt as the end.
    const std::string& error() const { return error_; }

  private:
    std::string_view line_;
    std::size_t pos_ = 0;
    std::string error_;
};

// The whole word must be the number: "12x" fails because end stops early, and "+5" fails because
// from_chars takes no plus sign. The bounds passed in must fit an int, since the result is cast to
// one.
std::optional<int> ParseNumber(std::string_view s, long long low, long long high) {
    if (s.empty() || s.size() > 12) {
        return std::nullopt;
    }
    long long value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || value < low || value > high) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// Parses one line. Returns the rule (nullopt for an empty or comment line); fills error.
std::optional<Rule> ParseLine(std::string_view line, std::string& error) {
    LineReader reader(line);
    // A filled error is what tells a bad line from an empty one, as both return nullopt.
    auto fail = [&](std::string message) -> std::optional<Rule> {
        error = std::move(message);
        return std::nullopt;
    };
    auto next = [&]() { return reader.Next(); };

    std::optional<Token> word = next();
    // This has to come before the test for a missing word, or a line that starts with an unclosed
    // quote would pass as empty.
    if (!reader.error().empty()) {
        return fail(reader.error());
    }
    if (!word) {
        return std::nullopt;
    }
    Rule rule;
    // The prefix is taken once only; a second "once" falls through to the unknown rule error.
    if (!word->quoted && EqualNoCase(word->text, "once")) {
        rule.once = true;
        word = next();
        if (!reader.error().empty()) {
            return fail(reader.error());
        }
        if (!word) {
            return fail("\"once\" must be followed by a rule");
        }
    }
    if (word->quoted) {
        return fail("a rule must begin with \"box\" or \"dialog\"");
    }
    if (EqualNoCase(word->text, "box")) {
        rule.kind = RuleKind::Box;
        std::optional<Token> text = next();
        if (!reader.error().empty()) {
            return fail(reader.error());
        }
        if (!text || !text->quoted) {
            return fail("\"box\" must be followed by a quoted text");
        }
        rule.text = std::move(text->text);
        std::optional<Token> button = next();
        if (!reader.error().empty()) {
            return fail(reader.error());
        }
        if (!button) {
            return fail("\"box\" needs a button after its text");
        }
        std::optional<Button> answer;
        // A quoted button leaves answer empty and so gets the same error as an unknown name.
        if (!button->quoted) {
            answer = ButtonFromName(button->text);
        }
        if (!answer) {
            return fail("unknown button \"" + Shown(button->text) +
                        "\" (expected OK, Cancel, Yes, No, Abort, Retry or Ignore)");
        }
        rule.button = *answer;
        // Reading one token more makes sure the line ends here, so a second button is refused
        // instead of being ignored.
        std::optional<Token> extra = next();
        if (!reader.error().empty()) {
            return fail(reader.error());
        }
        if (extra) {
            return fail("unexpected \"" + Shown(extra->text) + "\" after the button");
        }
        return rule;
    }
    if (!EqualNoCase(word->text, "dialog")) {
        return fail("unknown rule \"" + Shown(word->text) + "\" (expected box or dialog)");
    }
    rule.kind = RuleKind::Dialog;
    std::optional<Token> name = next();
    if (!reader.error().empty()) {
        return fail(reader.error());
    }
    if (!name || name->quoted) {
        return fail("\"dialog\" must be followed by a template name");
    }
    rule.name = std::move(name->text);

    // Reads a control ID for an action. It fills error itself and leaves id alone on failure, so
    // callers just return nullopt. The range covers a 16-bit ID written either signed or unsigned;
    // -1 and 65535 are both accepted and stay different values.
    auto needId = [&](std::string_view verb, int& id) -> bool {
        std::optional<Token> t = next();
        if (!reader.error().empty()) {
            error = reader.error();
            return false;
        }
        std::optional<int> value;
        if (t && !t->quoted) {
            value = ParseNumber(t->text, -32768, 65535);
        }
        if (!value) {
            std::string message(1, '"');
            message += verb;
            message += "\" needs a control ID (a number)";
            if (t) {
                message += ", not \"";
                message += Shown(t->text);
                message += '"';
            }
            error = std::move(message);
            return false;
        }
        id = *value;
        return true;
    };

    // Actions run on to the end of the line with no separator between them, and are stored in the
    // order written. Each branch must therefore take exactly its own operands, or the next action
    // would start at the wrong token.
    for (;;) {
        std::optional<Token> verb = next();
        if (!reader.error().empty()) {
            return fail(reader.error());
        }
        if (!verb) {
            break;
        }
        if (verb->quoted) {
            return fail("expected an action, not a quoted text");
        }
        Action action;
        // The reference stays valid through this pass, because operands are read into tokens of
        // their own and verb is not assigned again.
        const std::string& v = verb->text;
        if (EqualNoCase(v, "set")) {
            action.kind = ActionKind::Set;
            if (!needId("set", action.id)) {
                return std::nullopt;
            }
            std::optional<Token> text = next();
            if (!reader.error().empty()) {
                return fail(reader.error());
            }
            if (!text || !text->quoted) {
                return fail("\"set\" needs a quoted text after the control ID");
            }
            action.text = std::move(text->text);
        } else if (EqualNoCase(v, "check") || EqualNoCase(v, "uncheck") ||
                   EqualNoCase(v, "click")) {
            action.kind = EqualNoCase(v, "check")     ? ActionKind::Check
                          : EqualNoCase(v, "uncheck") ? ActionKind::Uncheck
                                                      : ActionKind::Click;
            // The error message names the action in lower case however the file spelled it.
            std::string lowered = EqualNoCase(v, "check")     ? "check"
                                  : EqualNoCase(v, "uncheck") ? "uncheck"
                                                              : "click";
            if (!needId(lowered, action.id)) {
                return std::nullopt;
            }
        } else if (EqualNoCase(v, "close")) {
            // No operand is read, so in "close 5" the 5 is taken as the next action and refused as
            // unknown.
            action.kind = ActionKind::Close;
        } else if (EqualNoCase(v, "insert")) {
            action.kind = ActionKind::Insert;
            std::optional<Token> drive = next();
            if (!reader.error().empty()) {
                return fail(reader.error());
            }
            // A missing or quoted drive becomes an empty view, which the length test below
            // refuses. Both "a" and "a:" end up as the single letter.
            std::string_view d = drive && !drive->quoted ? std::string_view(drive->text) : "";
            if (d.size() == 2 && d[1] == ':') {
                d = d.substr(0, 1);
            }
            if (d.size() != 1 || !((d[0] >= 'A' && d[0] <= 'Z') || (d[0] >= 'a' && d[0] <= 'z'))) {
                return fail("\"insert\" needs a drive letter" +
                            (drive ? ", not \"" + Shown(drive->text) + "\"" : std::string()));
            }
            // Lower and upper case letters lie 32 apart in ASCII: 'b' is 98 and becomes 66, 'B'.
            action.drive = static_cast<char>(d[0] >= 'a' ? d[0] - 32 : d[0]);
            std::optional<Token> number = next();
            if (!reader.error().empty()) {
                return fail(reader.error());
            }
            std::optional<int> n;
            if (number && !number->quoted) {
                n = ParseNumber(number->text, 1, kMaxDiskette);
            }
            if (!n) {
                return fail("\"insert\" needs a diskette number from 1 to " +
                            std::to_string(kMaxDiskette) +
                            (number ? ", not \"" + Shown(number->text) + "\"" : std::string()));
            }
            action.diskette = *n;
        } else {
            return fail("unknown action \"" + Shown(v) +
                        "\" (expected set, check, uncheck, click, close or insert)");
        }
        rule.actions.push_back(std::move(action));
    }
    // A dialog rule without actions is an error, so each dialog rule that leaves this function has
    // at least one.
    if (rule.actions.empty()) {
        return fail("\"dialog " + Shown(rule.name) + "\" needs at least one action");
    }
    return rule;
}

// Reverses the quoted branch of LineReader::Next: a"b becomes "a""b", which reads back as the same
// text.
std::string QuoteText(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
    return out;
}

}  // namespace

std::string_view ButtonName(Button button) {
    for (const auto& entry : kButtons) {
        if (entry.button == button) {
            return entry.name;
        }
    }
    // A value that is not in the table is shown as OK; the name alone does not reveal this.
    return "OK";
}

std::optional<Button> ButtonFromName(std::string_view name) {
    for (const auto& entry : kButtons) {
        // The spelling in the file may differ in case, while ButtonName gives back the table's
        // spelling.
        if (EqualNoCase(entry.name, name)) {
            return entry.button;
        }
    }
    return std::nullopt;
}

// The result is in the syntax that ParseLine reads, with the operands in the order it expects.
std::string FormatAction(const Action& action) {
    switch (action.kind) {
        case ActionKind::Set:
            return "set " + std::to_string(action.id) + " " + QuoteText(action.text);
        case ActionKind::Check:
            return "check " + std::to_string(action.id);
        case ActionKind::Uncheck:
            return "uncheck " + std::to_string(action.id);
        case ActionKind::Click:
            return "click " + std::to_string(action.id);
        case ActionKind::Close:
            return "close";
        case ActionKind::Insert:
            // The std::string is needed here: adding a char to a bare literal would move the
            // pointer instead of appending the letter. The drive is written without its colon, as
            // in "insert A 2".
            return std::string("insert ") + action.drive + " " + std::to_string(action.diskette);
    }
    return {};
}

// Spacing and comments of the source line are not kept: ONCE Box "x" ok comes out as once box "x"
// OK.
std::string FormatRule(const Rule& rule) {
    std::string out = rule.once ? "once " : "";
    if (rule.kind == RuleKind::Box) {
        return out + "box " + QuoteText(rule.text) + " " + std::string(ButtonName(rule.button));
    }
    out += "dialog " + rule.name;
    for (const Action& action : rule.actions) {
        out += ' ';
        out += FormatAction(action);
    }
    return out;
}

ParseResult ParseResponseFile(std::string_view text, std::string_view fileName) {
    ParseResult result;
    ResponseFile file;
    file.fileName = std::string(fileName);
    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // The last line may lack a line feed. Then end is the text's size and pos goes one past
        // it, which ends the loop.
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        // The CR of a CR LF ending must go, because IsBlank does not count it as a blank and it
        // would stick to the last word, making "OK" an unknown button.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        std::string error;
        std::optional<Rule> rule = ParseLine(line, error);
        // The error is tested first, since a missing rule alone may just mean a blank or comment
        // line. Such lines still count in lineNumber, so the numbers match what an editor shows.
        if (!error.empty()) {
            result.error = ParseError{lineNumber, std::string(fileName) + ":" +
                                                      std::to_string(lineNumber) + ": " + error};
            return result;
        }
        if (rule) {
            rule->line = lineNumber;
            file.rules.push_back(std::move(*rule));
        }
    }
    // Set only after all lines have parsed, so a failed parse hands over its error and none of the
    // rules read before it.
    result.file = std::move(file);
    return result;
}

ParseResult LoadResponseFile(const std::string& hostPath) {
    ParseResult result;
    std::error_code ec;
    // Tested before opening, because some systems let a directory be opened as a stream and fail
    // only on reading. With ec given, a path that does not exist raises no exception here and is
    // reported by the open below.
    if (std::filesystem::is_directory(hostPath, ec)) {
        result.error = ParseError{0, hostPath + ": is a directory"};
        return result;
    }
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) {
        result.error = ParseError{0, hostPath + ": cannot be read"};
        return result;
    }
    std::string text;
    std::array<char, 65536> chunk{};
    while (in) {
        in.read(chunk.data(), chunk.size());
        // The last read usually comes up short and puts the stream in a failed state, yet its
        // bytes are in the chunk. They are appended before the loop tests the stream again.
        std::streamsize got = in.gcount();
        if (got <= 0) {
            break;
        }
        // Checked before appending, so the text in memory never exceeds the limit; a file of
        // exactly that size is accepted.
        if (text.size() + static_cast<std::size_t>(got) > kMaxResponseFileBytes) {
            result.error = ParseError{
                0, hostPath + ": larger than " + std::to_string(kMaxResponseFileBytes) + " bytes"};
            return result;
        }
        text.append(chunk.data(), static_cast<std::size_t>(got));
    }
    // Reaching the end of the file also sets the fail bit, so only bad() tells a real read error
    // from a normal end.
    if (in.bad()) {
        result.error = ParseError{0, hostPath + ": cannot be read"};
        return result;
    }
    return ParseResponseFile(text, hostPath);
}

}  // namespace batch
