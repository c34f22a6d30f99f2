// The real programs at a terminal: run in tmux, driven with keys, the screen's text checked at
// key moments; what the person did is recorded and replayed in a batch run, which must leave
// the same files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/frontend/batch/response_file.h"
#include "tests/platform_terminal/tmux_session.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/vtlconv1/sample_directory.h"

namespace terminal::testing {
namespace {

namespace fs = std::filesystem;
using vtlconv1::testing::ByteVector;
using vtlconv1::testing::FirstDifference;
using vtlconv1::testing::MakeSampleDirectory;
using vtlconv1::testing::ReadDirectory;
using vtlconv1::testing::SampleCounts;
using vtlconv1::testing::SampleDirectory;
using vtlconv1::testing::WriteSampleInput;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class TerminalRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxSession::Available()) {
            GTEST_SKIP() << "tmux is not installed";
        }
        name_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root_ =
            fs::temp_directory_path() / ("vt_terminal_" + name_ + "_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "term" / "C");
        fs::create_directories(root_ / "batch" / "C");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path C(const char* run) const { return root_ / run / "C"; }
    fs::path Record() const { return root_ / "recorded.txt"; }

    static void ExpectSameFiles(const fs::path& actualDir, const fs::path& expectedDir) {
        std::map<std::string, ByteVector> actual = ReadDirectory(actualDir);
        std::map<std::string, ByteVector> expected = ReadDirectory(expectedDir);
        ASSERT_EQ(actual.size(), expected.size()) << actualDir;
        for (const auto& [name, bytes] : expected) {
            ASSERT_TRUE(actual.count(name)) << name;
            EXPECT_EQ(FirstDifference(actual[name], bytes), "") << name;
        }
    }
    static void ExpectFiles(const fs::path& dir, const std::map<std::string, ByteVector>& want) {
        std::map<std::string, ByteVector> actual = ReadDirectory(dir);
        ASSERT_EQ(actual.size(), want.size()) << dir;
        for (const auto& [name, bytes] : want) {
            EXPECT_EQ(FirstDifference(actual[name], bytes), "") << name;
        }
    }

    // Waits (up to a minute) until the record has this many lines that begin so.
    bool WaitForLines(const std::string& start, int count) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            std::istringstream lines(ReadText(Record()));
            int n = 0;
            for (std::string line; std::getline(lines, line);) {
                n += line.rfind(start, 0) == 0 ? 1 : 0;
            }
            if (n >= count) {
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    std::string name_;
    fs::path root_;
};

SampleDirectory DataFilesOnly(SampleDirectory sample) {
    for (const char* name : {"LOCAL.DIC", "ZNOTES.TXT"}) {
        sample.input.erase(name);
        sample.expected.erase(name);
    }
    return sample;
}

#define EXPECT_SCREEN(session, text)                             \
    do {                                                         \
        std::string shown_;                                      \
        EXPECT_TRUE((session).WaitFor(text, &shown_)) << shown_; \
    } while (0)

TEST_F(TerminalRunTest, ConversionAtTheTerminalAndItsReplay) {
    // Data files only, so that no box about other files comes in between.
    SampleDirectory data = DataFilesOnly(MakeSampleDirectory({}));
    SampleCounts more;
    more.reports = 1;
    more.transfers = 2;
    SampleDirectory second = DataFilesOnly(MakeSampleDirectory(more));
    for (const char* run : {"term", "batch"}) {
        WriteSampleInput(data, C(run) / "DATA");
        WriteSampleInput(second, C(run) / "MORE");
    }
    std::string shown;
    {
        TmuxSession session(name_, root_,
                            {VTLCONV1_BINARY, "--drive", "C=" + C("term").string(), "--record",
                             Record().string(), "--", "C:\\DATA"});
        ASSERT_TRUE(session.WaitFor("Convert Vantrel Data", &shown)) << shown;
        for (const char* text :
             {"Convert Data from 1.0 to 1.1", "Directory to Update:", "C:\\DATA\\",
              "Convert Messages", "[ Cancel ]", "< Convert >", "F10 system menu", "[-]"}) {
            EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
        }
        // The system menu opens and closes again.
        session.Keys({"F10"});
        EXPECT_SCREEN(session, "Enter takes it");
        EXPECT_NE(session.Screen().find(" Close "), std::string::npos);
        session.Keys({"Escape"});
        EXPECT_SCREEN(session, "F10 system menu");

        // Enter presses the default button: the backup question, answered with its letter.
        session.Keys({"Enter"});
        ASSERT_TRUE(session.WaitFor("make sure that you have a backup", &shown)) << shown;
        EXPECT_NE(shown.find("[ Cancel ]"), std::string::npos) << shown;
        EXPECT_NE(shown.find("<  OK  >"), std::string::npos) << shown;
        session.Keys({"o"});
        ASSERT_TRUE(session.WaitFor("Conversion completed successfully", &shown)) << shown;
        ExpectFiles(C("term") / "DATA", data.expected);

        // Alt+D goes to the directory (its label's shortcut); a second directory is typed.
        session.Keys({"M-d"});
        session.Text("C:\\MORE");
        ASSERT_TRUE(session.WaitFor("C:\\MORE ", &shown)) << shown;
        session.Keys({"Enter"});
        ASSERT_TRUE(session.WaitFor("make sure that you have a backup", &shown)) << shown;
        // OK is the default answer. The message of the first conversion is still up, so
        // the answer is known to be taken when the record has it; the key after it goes to
        // the dialog, which is next to wait. Escape is Cancel: the program ends with its
        // last conversion completed.
        session.Keys({"Enter"});
        ASSERT_TRUE(WaitForLines("once box", 2)) << ReadText(Record());
        session.Keys({"Escape"});
        EXPECT_EQ(session.WaitForExit(), 0);
    }
    ExpectFiles(C("term") / "MORE", second.expected);

    // The record reads back and names what was done.
    std::string recorded = ReadText(Record());
    batch::ParseResult parsed = batch::ParseResponseFile(recorded, "recorded");
    ASSERT_TRUE(parsed.file) << parsed.error->message << "\n" << recorded;
    EXPECT_NE(recorded.find("once dialog CONVERT set "), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("\"C:\\MORE\""), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("once box \"Before running Convert"), std::string::npos) << recorded;

    // Replayed without a person, it converts the same directories to the same files.
    int status = RunWithoutTerminal({VTLCONV1_BINARY, "--batch", "--answers", Record().string(),
                                     "--drive", "C=" + C("batch").string(), "--", "C:\\DATA"},
                                    root_);
    EXPECT_EQ(status, 0) << ReadText(root_ / "batch-output.txt");
    ExpectSameFiles(C("batch") / "DATA", C("term") / "DATA");
    ExpectSameFiles(C("batch") / "MORE", C("term") / "MORE");
}

TEST_F(TerminalRunTest, KeepsWorkingAfterAResizeAndWithoutColours) {
    SampleDirectory data = MakeSampleDirectory({});
    WriteSampleInput(data, C("term") / "DATA");
    std::string shown;
    TmuxSession session(name_, root_,
                        {VTLCONV1_BINARY, "--drive", "C=" + C("term").string(), "--", "C:\\DATA"},
                        "vt100");
    ASSERT_TRUE(session.WaitFor("Convert Vantrel Data", &shown)) << shown;
    // Smaller than the desktop: one line says so, and keys wait until it is enlarged.
    session.Resize(60, 20);
    ASSERT_TRUE(session.WaitFor("This terminal is 60 by 20; the program needs 80 by 24", &shown))
        << shown;
    EXPECT_NE(shown.find("enlarge it, or run with --batch"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Convert Messages"), std::string::npos) << shown;
    session.Keys({"Enter"});  // would press Convert: nothing happens
    session.Resize(100, 40);
    ASSERT_TRUE(session.WaitFor("Free to copy and share.", &shown)) << shown;
    session.Resize(80, 24);
    ASSERT_TRUE(session.WaitFor("Free to copy and share.", &shown)) << shown;
    // Tab to Cancel (after the directory and Convert) and Space presses it.
    session.Keys({"Tab", "Tab", "Space"});
    EXPECT_EQ(session.WaitForExit(), 1);
    // Nothing was converted.
    ExpectFiles(C("term") / "DATA", data.input);
}

TEST_F(TerminalRunTest, ClicksPressButtonsAndAnswerBoxesAndAreReplayed) {
    SampleDirectory data = DataFilesOnly(MakeSampleDirectory({}));
    WriteSampleInput(data, C("term") / "DATA");
    WriteSampleInput(data, C("batch") / "DATA");
    std::string shown;
    {
        TmuxSession session(name_, root_,
                            {VTLCONV1_BINARY, "--drive", "C=" + C("term").string(), "--record",
                             Record().string(), "--", "C:\\DATA"});
        ASSERT_TRUE(session.WaitFor("< Convert >", &shown)) << shown;
        ASSERT_TRUE(session.ClickOn("< Convert >"));
        ASSERT_TRUE(session.WaitFor("make sure that you have a backup", &shown)) << shown;
        ASSERT_TRUE(session.ClickOn("[ Cancel ]"));  // the box's: the first on the screen
        // Cancelling the backup question ends the program.
        EXPECT_EQ(session.WaitForExit(), 1);
    }
    ExpectFiles(C("term") / "DATA", data.input);
    std::string recorded = ReadText(Record());
    EXPECT_NE(recorded.find("once dialog CONVERT click 2003\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("backup your data.\" Cancel\n"), std::string::npos) << recorded;
    int status = RunWithoutTerminal({VTLCONV1_BINARY, "--batch", "--answers", Record().string(),
                                     "--drive", "C=" + C("batch").string(), "--", "C:\\DATA"},
                                    root_);
    EXPECT_EQ(status, 1) << ReadText(root_ / "batch-output.txt");
    ExpectSameFiles(C("batch") / "DATA", C("term") / "DATA");
}

TEST_F(TerminalRunTest, CtrlCEndsTheProgram) {
    SampleDirectory data = MakeSampleDirectory({});
    WriteSampleInput(data, C("term") / "DATA");
    std::string shown;
    TmuxSession session(name_, root_,
                        {VTLCONV1_BINARY, "--drive", "C=" + C("term").string(), "--", "C:\\DATA"});
    ASSERT_TRUE(session.WaitFor("Convert Vantrel Data", &shown)) << shown;
    session.Keys({"C-c"});
    EXPECT_EQ(session.WaitForExit(), 1);
    ExpectFiles(C("term") / "DATA", data.input);
}

TEST_F(TerminalRunTest, AnUnusableTerminalIsSaidAndTheProgramEnds) {
    SampleDirectory data = MakeSampleDirectory({});
    WriteSampleInput(data, C("term") / "DATA");
    fs::path errors = root_ / "errors.txt";
    struct Case {
        const char* term;
        const char* said;  // the one line on standard error
    };
    for (const Case& c :
         {Case{"no-such-terminal",
               "the terminal (TERM=no-such-terminal) cannot be used; run with --batch\n"},
          Case{"dumb",
               "the terminal (TERM=dumb) cannot draw the program's windows: use a terminal that "
               "can, of 80 by 24 or more, or run with --batch\n"}}) {
        SCOPED_TRACE(c.term);
        {
            TmuxSession session(
                name_, root_,
                {"sh", "-c",
                 ShellQuote(VTLCONV1_BINARY) + " --drive " + ShellQuote("C=" + C("term").string()) +
                     " -- 'C:\\DATA' 2>" + ShellQuote(errors.string())},
                c.term);
            EXPECT_EQ(session.WaitForExit(), 1);
        }
        EXPECT_EQ(ReadText(errors), c.said);
        ExpectFiles(C("term") / "DATA", data.input);
    }
}

// A batch run with --progress: standard error a terminal gets the line, written over and
// blanked at the end; a file gets nothing.
TEST_F(TerminalRunTest, TheBatchProgressLineOnlyOnATerminal) {
    SampleDirectory data = DataFilesOnly(MakeSampleDirectory({}));
    WriteSampleInput(data, C("term") / "DATA");
    WriteSampleInput(data, C("batch") / "DATA");
    vt::testing::TerminalRun run =
        vt::testing::RunOnPseudoTerminal({VTLCONV1_BINARY, "--batch", "--progress", "--drive",
                                          "C=" + C("term").string(), "--", "C:\\DATA"});
    const std::string& out = run.output;
    EXPECT_EQ(run.status, 0) << out;
    ExpectFiles(C("term") / "DATA", data.expected);
    // A line names a file of the directory; it is blanked before each line of the run and at
    // its end, so the run's last line stands alone.
    EXPECT_NE(out.find("\rC:\\DATA\\"), std::string::npos) << out;
    ASSERT_NE(out.find("vtlconv1: succeeded"), std::string::npos) << out;
    for (std::size_t at = out.find("vtlconv1: "); at != std::string::npos;
         at = out.find("vtlconv1: ", at + 1)) {
        if (at == 0) {
            continue;
        }
        EXPECT_TRUE(out[at - 1] == '\r' || out[at - 1] == '\n') << out;
        std::size_t lineStart = out.rfind('\n', at);
        std::string before = out.substr(lineStart == std::string::npos ? 0 : lineStart + 1,
                                        at - (lineStart == std::string::npos ? 0 : lineStart + 1));
        std::size_t cr = before.rfind('\r', before.size() >= 2 ? before.size() - 2 : 0);
        if (!before.empty() && cr != std::string::npos && cr + 1 < before.size()) {
            // What was on the line before the run's line is blanks: the progress line blanked.
            EXPECT_EQ(before.substr(cr + 1, before.size() - cr - 2).find_first_not_of(' '),
                      std::string::npos)
                << out;
        }
    }

    int quiet = RunWithoutTerminal({VTLCONV1_BINARY, "--batch", "--progress", "--drive",
                                    "C=" + C("batch").string(), "--", "C:\\DATA"},
                                   root_);
    EXPECT_EQ(quiet, 0);
    // A file gets the run's lines but no progress line.
    std::string lines = ReadText(root_ / "batch-output.txt");
    EXPECT_EQ(lines.find('\r'), std::string::npos) << lines;
    EXPECT_NE(lines.find("vtlconv1: succeeded"), std::string::npos) << lines;
    ExpectFiles(C("batch") / "DATA", data.expected);
}

TEST_F(TerminalRunTest, RecordAndAnswersNeedTheirKindOfRun) {
    // --record without a terminal, --answers at one: bad options, nothing runs.
    int status = RunWithoutTerminal(
        {VTLCONV1_BINARY, "--record", Record().string(), "--drive", "C=" + C("term").string()},
        root_);
    EXPECT_EQ(status, 2);
    EXPECT_NE(ReadText(root_ / "batch-output.txt").find("--record"), std::string::npos);
    EXPECT_FALSE(fs::exists(Record()));
    std::ofstream(root_ / "answers.txt") << "box \"x\" OK\n";
    TmuxSession session(name_, root_,
                        {VTLCONV1_BINARY, "--answers", (root_ / "answers.txt").string(), "--drive",
                         "C=" + C("term").string()});
    EXPECT_EQ(session.WaitForExit(), 2);
}

}  // namespace
}  // namespace terminal::testing
