/*
 * Checks the parser that turns response file text into box and dialog rules. Good lines are
 * compared field by field with the expected rule, and bad ones must give an error that names the
 * file, the line and the problem. Further tests format parsed actions back into text and parse
 * them again, and load rules from disk, where a missing file or a directory gives an error of its
 * own.
 */
#include "platform/frontend/batch/response_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace batch {
namespace {

// Parses a line that must hold exactly one rule. On failure it records the problem and returns an
// empty rule, so the caller's checks go on.
Rule ParseOne(std::string_view line) {
    ParseResult r = ParseResponseFile(line, "answers.txt");
    // The streamed part is evaluated only when the check fails, which means that an error is
    // present to read from.
    EXPECT_FALSE(r.error) << line << " -> " << r.error->message;
    if (!r.file || r.file->rules.size() != 1) {
        ADD_FAILURE() << "expected one rule from " << line;
        return {};
    }
    return r.file->rules[0];
}

TEST(ResponseFile, BoxRules) {
    struct Case {
        std::string_view line;
        std::string text;
        Button button;
        bool once;
    };
    // A backslash is an ordinary character in quoted text, so the quote after "C:\WINDOWS\" closes
    // it. Two quotes inside the text stand for one: """" is a single quote. Button names ignore
    // case, a # outside quotes starts a comment even right after a word, and bytes such as 0xE9
    // pass through unchanged.
    const Case cases[] = {
        {R"(box "Make sure" OK)", "Make sure", Button::OK, false},
        {R"(box "" Cancel)", "", Button::Cancel, false},
        {R"(once box "x" Yes)", "x", Button::Yes, true},
        {R"(  box   "a b"   No   # a comment)", "a b", Button::No, false},
        {R"(box "C:\WINDOWS\" Abort)", "C:\\WINDOWS\\", Button::Abort, false},
        {R"(box "marked ""Disk 1""" Retry)", "marked \"Disk 1\"", Button::Retry, false},
        {R"(box "# not a comment" Ignore)", "# not a comment", Button::Ignore, false},
        {R"(box """" ok)", "\"", Button::OK, false},
        {"box \"\xE9t\xE9\" CANCEL\r", "\xE9t\xE9", Button::Cancel, false},
        {"\tbox\t\"tab\"\tOK", "tab", Button::OK, false},
        {R"(box "x" OK# no space before the comment)", "x", Button::OK, false},
    };
    for (const Case& c : cases) {
        Rule rule = ParseOne(c.line);
        EXPECT_EQ(rule.kind, RuleKind::Box) << c.line;
        EXPECT_EQ(rule.text, c.text) << c.line;
        EXPECT_EQ(rule.button, c.button) << c.line;
        EXPECT_EQ(rule.once, c.once) << c.line;
    }
}

TEST(ResponseFile, DialogRules) {
    Rule rule = ParseOne(
        R"(once dialog QXINSTALL set 101 "C:\VANTREL" check 12 uncheck 13 insert a 2 click 1 close)");
    EXPECT_EQ(rule.kind, RuleKind::Dialog);
    EXPECT_TRUE(rule.once);
    EXPECT_EQ(rule.name, "QXINSTALL");
    // Fields that an action doesn't use stay zero or empty. The drive letter is stored in upper
    // case, so "insert a 2" becomes 'A' and 2.
    std::vector<Action> expected = {
        {ActionKind::Set, 101, "C:\\VANTREL", 0, 0},
        {ActionKind::Check, 12, "", 0, 0},
        {ActionKind::Uncheck, 13, "", 0, 0},
        {ActionKind::Insert, 0, "", 'A', 2},
        {ActionKind::Click, 1, "", 0, 0},
        {ActionKind::Close, 0, "", 0, 0},
    };
    EXPECT_EQ(rule.actions, expected);
    // The drive letter may be followed by a colon, and 999 is the highest diskette number. A
    // control ID may be negative, and the text to set may be empty.
    EXPECT_EQ(ParseOne("dialog CONVERT insert B: 999").actions[0].drive, 'B');
    EXPECT_EQ(ParseOne("dialog X click -1").actions[0].id, -1);
    EXPECT_EQ(ParseOne(R"(dialog X set 5 "")").actions[0].text, "");
}

TEST(ResponseFile, LinesAndComments) {
    ParseResult r = ParseResponseFile(
        "# header\n\n   \nbox \"a\" OK\r\n  # indented comment\ndialog D close\nbox \"b\" No", "f");
    ASSERT_TRUE(r.file);
    ASSERT_EQ(r.file->rules.size(), 3u);
    EXPECT_EQ(r.file->rules[0].line, 4);
    EXPECT_EQ(r.file->rules[1].line, 6);
    EXPECT_EQ(r.file->rules[2].line, 7);
    EXPECT_EQ(r.file->rules[2].text, "b");
    EXPECT_TRUE(ParseResponseFile("", "f").file->rules.empty());
}

TEST(ResponseFile, BadLinesNameFileLineAndProblem) {
    struct Case {
        std::string_view text;
        int line;
        std::string_view problem;  // a part of the message
    };
    // Quoted and bare words are not interchangeable: a button, template name or number in quotes
    // is refused, and so is a bare word where text belongs. After a complete action the next word
    // must be another action, so "click 1 2" complains about an unknown action "2". A control byte
    // is shown escaped, as in O\x01K.
    const Case cases[] = {
        {"box \"a\" Okay", 1, "unknown button \"Okay\""},
        {"box a OK", 1, "quoted text"},
        {"box \"a OK", 1, "not closed"},
        {"box \"a\"OK", 1, "space must follow"},
        {"box \"a\"", 1, "needs a button"},
        {"box \"a\" OK extra", 1, "unexpected \"extra\""},
        {"box \"a\" \"OK\"", 1, "unknown button"},
        {"# fine\nwindow X close", 2, "unknown rule \"window\""},
        {"once", 1, "\"once\" must be followed by a rule"},
        {"once # nothing", 1, "\"once\" must be followed by a rule"},
        {"\"box\" \"a\" OK", 1, "must begin with"},
        {"dialog", 1, "template name"},
        {"dialog \"X\" close", 1, "template name"},
        {"dialog X", 1, "at least one action"},
        {"dialog X # only a comment", 1, "at least one action"},
        {"dialog X press 1", 1, "unknown action \"press\""},
        {"dialog X click", 1, "\"click\" needs a control ID"},
        {"dialog X click one", 1, "not \"one\""},
        {"dialog X check 70000", 1, "\"check\" needs a control ID"},
        {"dialog X uncheck 1x", 1, "\"uncheck\" needs a control ID"},
        {"dialog X set 5", 1, "needs a quoted text"},
        {"dialog X set 5 text", 1, "needs a quoted text"},
        {"dialog X set \"5\" \"t\"", 1, "needs a control ID"},
        {"dialog X insert 1 1", 1, "drive letter"},
        {"dialog X insert AB 1", 1, "drive letter"},
        {"dialog X insert A", 1, "diskette number"},
        {"dialog X insert A 0", 1, "diskette number from 1 to 999, not \"0\""},
        {"dialog X insert A 1000", 1, "diskette number"},
        {"dialog X click 1 \"quoted\"", 1, "not a quoted text"},
        {"box \"ok\" OK\nbox\"x\" OK", 2, "a quote inside the word"},
        {"box \"a\" OK\n\n\ndialog X click 1 2", 4, "unknown action \"2\""},
        {"box \"a\" O\x01K", 1, "O\\x01K"},
    };
    for (const Case& c : cases) {
        ParseResult r = ParseResponseFile(c.text, "dir/answers.txt");
        // One bad line rejects the whole text, even when the rules before it are good.
        EXPECT_FALSE(r.file) << c.text;
        ASSERT_TRUE(r.error) << c.text;
        EXPECT_EQ(r.error->line, c.line) << c.text;
        const std::string prefix = "dir/answers.txt:" + std::to_string(c.line) + ": ";
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the message begins with the prefix.
        EXPECT_EQ(r.error->message.rfind(prefix, 0), 0u) << r.error->message;
        EXPECT_NE(r.error->message.find(c.problem), std::string::npos)
            << c.text << " -> " << r.error->message;
        EXPECT_EQ(r.error->message.find('\n'), std::string::npos) << r.error->message;
    }
}

TEST(ResponseFile, LongWordsAreShortenedInMessages) {
    std::string word(500, 'x');
    // The 500-character word would be quoted as an unknown button. The limit of 150 holds only if
    // the message cuts it short.
    ParseResult r = ParseResponseFile("box \"a\" " + word, "f");
    ASSERT_TRUE(r.error);
    EXPECT_LT(r.error->message.size(), 150u);
}

TEST(ResponseFile, FormatActionRoundTrips) {
    // In this raw string, \n is a backslash and an n, not a line break. It must come back
    // unchanged, while the quotes around hi have to be doubled again.
    Rule rule =
        ParseOne(R"(dialog X set 7 "say ""hi"" \n" check 1 uncheck 2 click 3 close insert B 4)");
    std::string line = "dialog X";
    // Joins the formatted actions into a new dialog line, which must parse to the same actions as
    // the first one.
    for (const Action& a : rule.actions) {
        line += ' ';
        line += FormatAction(a);
    }
    EXPECT_EQ(FormatAction(rule.actions[0]), R"(set 7 "say ""hi"" \n")");
    EXPECT_EQ(FormatAction(rule.actions[5]), "insert B 4");
    EXPECT_EQ(ParseOne(line).actions, rule.actions);
}

TEST(ResponseFile, LoadNamesTheFile) {
    auto dir =
        std::filesystem::path(testing::TempDir()) /
        ("rf_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_load");
    std::filesystem::create_directories(dir);
    std::string missing = (dir / "missing.txt").string();
    ParseResult r = LoadResponseFile(missing);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->message, missing + ": cannot be read");
    EXPECT_EQ(LoadResponseFile(dir.string()).error->message, dir.string() + ": is a directory");
    std::string good = (dir / "good.txt").string();
    std::ofstream(good) << "box \"x\" OK\ndialog Y bogus\n";
    r = LoadResponseFile(good);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->message.rfind(good + ":2: ", 0), 0u) << r.error->message;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace batch
