// Error boxes, message boxes with the script's replacements, the formatter, and the response
// format of the prompt.
#include <string>

#include <gtest/gtest.h>

#include "install/script/message_format.h"
#include "install/script/messages.h"
#include "install/script/prompt.h"
#include "tests/install_script/script_machine.h"

namespace install::testing {
namespace {

// Six reports give five boxes, because kAlreadyReported stands for an error the user has seen and
// shows nothing. The prefix about the information file appears for the script error but not for
// memory, internal or already running errors. A code without a text of its own, such as 80, falls
// back to the internal error wording and keeps its number in the suffix.
TEST(ReportErrorTest, ComposesPrefixTextAndInfoSuffix) {
    ScriptMachine m;
    ReportError(m.state(), ErrorCode::BadString, {12, "abc"});
    ReportError(m.state(), ErrorCode::NoMemory);
    ReportError(m.state(), ErrorCode{80});
    ReportError(m.state(), ErrorCode::UnknownErrorCode, {74});
    ReportError(m.state(), kAlreadyReported);
    ReportError(m.state(), ErrorCode::AlreadyRunning, {"Vantrel"});
    const auto& boxes = m.recorder().boxes;
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].box.text,
              "An error occurred while reading the information file:  Bad string format at line 12 "
              "- abc   (INFO 4)");
    EXPECT_EQ(boxes[0].box.caption, "Install Error");
    EXPECT_EQ(boxes[0].box.style, 0x10u);
    EXPECT_EQ(boxes[1].box.text, "Insufficient memory.   (INFO 46)");
    EXPECT_EQ(boxes[2].box.text, "Internal error: Unknown error code 80.   (INFO 80)");
    EXPECT_EQ(boxes[3].box.text, "Internal error: Unknown error code 74.   (INFO 74)");
    EXPECT_EQ(
        boxes[4].box.text,
        "A new version of \"Vantrel\" cannot be installed while an existing one is running.   "
        "(INFO 72)");
}

// The result is exactly one short of the buffer size, which leaves room for a terminator. The
// script text gives way, while the line number before it and the suffix after it stay whole.
TEST(ReportErrorTest, StaysWithinItsBufferForAnyScriptText) {
    ScriptMachine m;
    const std::string huge(1001, 'q');
    std::string text = ComposeErrorMessage(m.state(), ErrorCode::InputError, {7, huge});
    EXPECT_EQ(text.size(), kErrorMessageSize - 1);
    EXPECT_NE(text.find("line 7 - qqq"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 15), "q...   (INFO 1)");
}

// Covers both sources of a message's text, the script's replacement and the built-in one. Each "^"
// in a replacement becomes a carriage return. Message 403 takes a directory number even inside
// [infomsg], and its replacement holds for directory 2 alone, so the same message for directory 1
// shows the built-in text.
TEST(ShowInstallMessageTest, UsesReplacementsLineBreaksAndRepeatsASingleText) {
    ScriptMachine m;
    ASSERT_EQ(
        m.Read(
            "[application]\n(\"App\", \"Ini\", \"\", \"T\", \"F1\", \"F2\", \"I\", \"\", NONE)\n\n"
            "[directory]\n(\"D\", \"D\", \"\", \"C:\\A\", \"S\", \"\", 0, 0, 0, 0, NONE)\n\n"
            "[diskette]\n(\"Disk\")\n\n"
            "[infomsg]\n(302, \"A^^B\")\n(306, \"%s and %s and %d%% %n\")\n"
            "(403, 2, \"Dir two: %s\")\n"),
        1)
        << m.OnlyBoxText();
    ScriptState& s = m.state();
    EXPECT_EQ(ShowInstallMessage(s, {.number = InfoMessage{302},
                                     .caption = "Install App",
                                     .style = win::MB_OK | win::MB_ICONINFORMATION}),
              win::IDOK);
    // The replacement has two "%s" but the call passes one text, which then fills both.
    ShowInstallMessage(
        s,
        {.number = InfoMessage{306}, .first = "X", .caption = "Install App", .style = win::MB_OK});
    ShowInstallMessage(s, {.number = InfoMessage{403},
                           .directory = 2,
                           .first = "C:\\A",
                           .caption = "c",
                           .style = win::MB_YESNOCANCEL});
    ShowInstallMessage(s, {.number = InfoMessage{403},
                           .directory = 1,
                           .first = "C:\\A",
                           .caption = "c",
                           .style = win::MB_YESNOCANCEL});
    ShowInstallMessage(s, {.number = InfoMessage{313},
                           .first = "C:",
                           .second = "App",
                           .caption = "c",
                           .style = win::MB_OK});
    // An unknown message number shows no box and returns 0, so the five boxes below belong to the
    // five calls before this one.
    EXPECT_EQ(
        ShowInstallMessage(s, {.number = InfoMessage{999}, .caption = "c", .style = win::MB_OK}),
        0);
    const auto& boxes = m.recorder().boxes;
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].box.text, "A\r\rB   (INFO 302)");
    EXPECT_EQ(boxes[0].box.caption, "Install App");
    EXPECT_EQ(boxes[0].box.style, win::MB_OK | win::MB_ICONINFORMATION);
    // A conversion other than %s has nothing to take: it shows as written.
    EXPECT_EQ(boxes[1].box.text, "X and X and %d% %n   (INFO 306)");
    EXPECT_EQ(boxes[2].box.text, "Dir two: C:\\A   (INFO 403)");
    EXPECT_EQ(boxes[3].box.text,
              "Existing files in C:\\A will be deleted.  Is this OK?   (INFO 403)");
    EXPECT_EQ(boxes[4].box.text,
              "There is not enough disk space on Drive C: to install App.   (INFO 313)");
}

// An argument is used only by a conversion of its own kind. In "%d %s" with one text, "%d" stays
// as written and does not use the text up, so "%s" still gets it. Unlike ShowInstallMessage, the
// formatter does not repeat a single text.
TEST(MessageFormatTest, SubstitutesOnlyWhatItIsGiven) {
    EXPECT_EQ(FormatMessage("%s|%d|%u|%c|%X|%%", {"t", -2, 65535, 'z', 0x55}, 100),
              "t|-2|65535|z|55|%");
    EXPECT_EQ(FormatMessage("%s %s %s", {"a"}, 100), "a %s %s");
    EXPECT_EQ(FormatMessage("%d %s", {"a"}, 100), "%d a");
    EXPECT_EQ(FormatMessage("%5s %-d %n %p %", {"a"}, 100), "%5s %-d %n %p %");
    EXPECT_EQ(FormatMessage("[%s]", {MessageArg::Null()}, 100), "[(null)]");
    EXPECT_EQ(FormatMessage("%d", {99999}, 100), "-31073");
}

// The last argument is a buffer size that includes the terminator, so 21 allows 20 characters: 8
// fixed ones with "short", 9 of the 50 letters and the three dots. Without an argument to shorten,
// the text itself is cut.
TEST(MessageFormatTest, ShortensTheLongestTextWithAMark) {
    EXPECT_EQ(FormatMessage("<%s|%s>", {"short", std::string(50, 'L')}, 21),
              "<short|LLLLLLLLL...>");
    std::string r = FormatMessage("%s%s", {std::string(40, 'a'), std::string(40, 'b')}, 11);
    EXPECT_EQ(r.size(), 10u);
    EXPECT_EQ(FormatMessage("fixed text longer than room", {}, 11), "fixed t...");
    EXPECT_EQ(FormatMessage("abc", {}, 1), "");
}

struct ResponseCase {
    const char* format;
    const char* answer;
    int matches;
    // The answer as the call leaves it, which is checked for failed matches too.
    const char* after;
};

// Upper-casing happens while matching, so a failed answer can come back changed: "ab 1234" against
// "AA-####" fails at the space with "AB" already converted. In "X*" the star also accepts nothing
// further, but the X still needs one character.
TEST(MatchResponseTest, FollowsTheFormatAndUpperCasesInPlace) {
    const ResponseCase cases[] = {
        {"", "", 1, ""},
        {"", "anything", 1, "anything"},
        {"###", "123", 1, "123"},
        {"###", "12", 0, "12"},
        {"###", "1234", 0, "1234"},
        {"AA-####", "ab-1234", 1, "AB-1234"},
        {"AA-####", "ab 1234", 0, "AB 1234"},
        {"aa", "Ab", 1, "Ab"},
        {"X*", "q", 1, "Q"},
        {"X*", "", 0, ""},
        {"*", "", 1, ""},
        {"\\#9", "#9", 1, "#9"},
        {"\\#9", "19", 0, "19"},
        {"Nn", "a1", 1, "A1"},
        {"N", "-", 0, "-"},
        {"x", "-", 1, "-"},
        {"AB\\", "ABC", 0, "ABC"},
    };
    for (const auto& c : cases) {
        // A fresh copy is needed because MatchResponse writes into its argument.
        std::string answer = c.answer;
        EXPECT_EQ(MatchResponse(c.format, answer), c.matches) << c.format << " / " << c.answer;
        EXPECT_EQ(answer, c.after) << c.format << " / " << c.answer;
    }
}

// A star is accepted at the end or after a backslash; the broken script tests cover one in the
// middle.
TEST(MatchResponseTest, CheckResponseFormatAcceptsEscapedStar) {
    ScriptMachine m;
    EXPECT_TRUE(CheckResponseFormat(m.state(), "\\*A"));
    EXPECT_TRUE(CheckResponseFormat(m.state(), "AB*"));
    EXPECT_TRUE(m.recorder().boxes.empty());
}

}  // namespace
}  // namespace install::testing
