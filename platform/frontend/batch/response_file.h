// The response file of a batch run: rules that answer message boxes and waiting windows.
//
// One rule a line, first match wins; "once" before a rule makes it fire only once; "#" outside
// a quoted text starts a comment. A quoted text is taken literally (backslashes included) and
// two double quotes in a row stand for one.
//
//   box "TEXT" BUTTON        TEXT: a substring of the box text;
//                            BUTTON: OK Cancel Yes No Abort Retry Ignore
//   dialog NAME ACTION...    NAME: the template name of the waiting window
//                            ACTION: set ID "TEXT" | check ID | uncheck ID | click ID | close
//                                    | insert X N   (diskette N, counted from 1, into drive X)
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace batch {

// The buttons a box rule may name, with the IDs a message box returns for them.
enum class Button : int { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
std::string_view ButtonName(Button button);
std::optional<Button> ButtonFromName(std::string_view name);  // without regard to case

enum class ActionKind { Set, Check, Uncheck, Click, Close, Insert };

struct Action {
    ActionKind kind = ActionKind::Click;
    int id = 0;        // set, check, uncheck, click: the control ID
    std::string text;  // set: the text, bytes as written
    char drive = 0;    // insert: the drive letter, upper case
    int diskette = 0;  // insert: the diskette, counted from 1
    friend bool operator==(const Action&, const Action&) = default;
};

// The action in the response file's own syntax ("click 1", "set 101 ""A"" B""").
std::string FormatAction(const Action& action);

enum class RuleKind { Box, Dialog };

struct Rule {
    RuleKind kind = RuleKind::Box;
    bool once = false;
    int line = 0;                 // 1-based line of the response file
    std::string text;             // box: the text to look for
    Button button = Button::OK;   // box: the answer
    std::string name;             // dialog: the template name
    std::vector<Action> actions;  // dialog: done in order
};

// The rule in the response file's own syntax ("once box ""Make sure"" OK").
std::string FormatRule(const Rule& rule);

struct ResponseFile {
    std::string fileName;
    std::vector<Rule> rules;
};

// The first error of a malformed file: "FILE:LINE: what is wrong" (one line).
struct ParseError {
    int line = 0;
    std::string message;
};

// Limits that keep a hostile file from costing unbounded time or memory.
inline constexpr std::size_t kMaxResponseFileBytes = 4 * 1024 * 1024;
inline constexpr int kMaxDiskette = 999;

struct ParseResult {
    std::optional<ResponseFile> file;  // set when the whole file is good
    std::optional<ParseError> error;   // the first error otherwise
};

// Parses the text of a response file; fileName only names it in the error message.
ParseResult ParseResponseFile(std::string_view text, std::string_view fileName);
// Reads and parses a host file (a file that cannot be read is an error on line 0).
ParseResult LoadResponseFile(const std::string& hostPath);

}  // namespace batch
