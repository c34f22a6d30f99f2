// The installer at a terminal: the sample distribution installed from its three diskettes,
// the diskettes changed with the diskette list, the screen checked at each step; the record
// replayed in a batch run must install the same tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "tests/platform_terminal/tmux_session.h"

namespace terminal::testing {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode so the bytes compare exactly. A file that cannot be opened gives an empty
// string and no error.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file under dir by its relative path, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // Forward slashes make keys such as "VNOTES/VNOTES.EXE", relative to dir, so trees under
        // different roots can be compared.
        std::string name = fs::relative(entry.path(), dir).generic_string();
        // Directories get an entry too, so an empty directory present in only one tree counts as a
        // difference.
        files[name] = entry.is_regular_file() ? ReadText(entry.path()) : std::string("<dir>");
    }
    return files;
}

// The line of the screen that holds text ("" when none).
std::string LineWith(const std::string& screen, const std::string& text) {
    std::istringstream lines(screen);
    for (std::string line; std::getline(lines, line);) {
        // The first matching line wins, so the text looked for must be specific enough.
        if (line.find(text) != std::string::npos) {
            return line;
        }
    }
    return {};
}

// Waits until the prompt has gone and the main window waits with its buttons.
bool WaitForMainWindow(TmuxSession& session, std::string* shown) {
    return session.WaitUntil(
        [](const std::string& s) {
            return s.find("Your initials") == std::string::npos &&
                   s.find("< Install >") != std::string::npos;
        },
        shown);
}

class InstallRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
#ifndef INSTALL_BINARY
        GTEST_SKIP() << "the installer or the sample diskettes are not built here";
#else
        if (!TmuxSession::Available()) {
            GTEST_SKIP() << "tmux is not installed";
        }
        root_ = fs::temp_directory_path() / ("vt_terminal_install_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "term" / "C");
        fs::create_directories(root_ / "batch" / "C");
        fs::path disks = SAMPLE_DISKETTES;
        floppy_ = "A=" + (disks / "disk1").string() + "," + (disks / "disk2").string() + "," +
                  (disks / "disk3").string();
#endif
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path Record() const {
        return root_ / "recorded.txt";
    }
    fs::path Errors() const {
        return root_ / "errors.txt";
    }

    fs::path root_;
    std::string floppy_;
};

#ifdef INSTALL_BINARY
TEST_F(InstallRunTest, SampleInstalledAtTheTerminalAndReplayed) {
    std::string shown;
    {
        // In the standard terminal of 80 by 24; the last line on standard error.
        TmuxSession session(
            "install", root_,
            {"sh", "-c",
             ShellQuote(INSTALL_BINARY) + " --floppy " + ShellQuote(floppy_) + " --drive " +
                 ShellQuote("C=" + (root_ / "term" / "C").string()) + " --record " +
                 ShellQuote(Record().string()) + " 2>" + ShellQuote(Errors().string())});
        // The prompt over the main window: its question wrapped to fit, the answer suggested.
        ASSERT_TRUE(session.WaitFor("Your initials", &shown)) << shown;
        EXPECT_NE(shown.find("Please type your initials, three letters."), std::string::npos)
            << shown;
        EXPECT_NE(shown.find("Vantrel Notes puts them on every new card."), std::string::npos)
            << shown;
        EXPECT_NE(shown.find("VTN"), std::string::npos) << shown;
        // The suggested initials are selected: typing replaces them.
        session.Text("JQR");
        ASSERT_TRUE(session.WaitFor("JQR", &shown)) << shown;
        session.Keys({"Enter"});

        // The main window waits, with its directories and buttons.
        ASSERT_TRUE(WaitForMainWindow(session, &shown)) << shown;
        for (const char* text :
             {"Install Vantrel Notes", "Program:  C:\\VNOTES", "Data:     C:\\VNOTES\\DATA",
              "[  Cancel  ]", "[ Options... ]", "F10 system menu", "F2 diskettes",
              // the whole window, to its last line, above the key line of the 24th row
              "Three diskettes, every kind of special file."}) {
            EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
        }
        // The system menu (Alt+Space) has the installer's About... item: A shows the box.
        session.Keys({"M-Space"});
        ASSERT_TRUE(session.WaitFor("About...", &shown)) << shown;
        EXPECT_NE(shown.find("Close"), std::string::npos) << shown;
        session.Keys({"a"});
        ASSERT_TRUE(session.WaitFor("Version 1.1d", &shown)) << shown;
        session.Keys({"Enter"});
        ASSERT_TRUE(session.WaitUntil(
            [](const std::string& s) {
                return s.find("Version 1.1d") == std::string::npos &&
                       s.find("< Install >") != std::string::npos;
            },
            &shown))
            << shown;

        session.Keys({"Enter"});
        ASSERT_TRUE(session.WaitFor("Make sure the floppy diskette marked", &shown)) << shown;
        EXPECT_NE(shown.find("/!\\"), std::string::npos) << shown;
        session.Keys({"Enter"});

        // Each diskette asked for is chosen already in the list; Enter puts it in.
        for (const char* disk : {"2", "3"}) {
            SCOPED_TRACE(disk);
            ASSERT_TRUE(session.WaitUntil(
                [&](const std::string& s) {
                    // The box text is wrapped; its start is enough.
                    return s.find("Remove the diskette labeled") != std::string::npos &&
                           s.find(std::string("Disk ") + disk) != std::string::npos &&
                           s.find("Enter inserts") == std::string::npos;
                },
                &shown))
                << shown;
            session.Keys({"F2"});
            ASSERT_TRUE(session.WaitFor("Enter inserts", &shown)) << shown;
            EXPECT_NE(LineWith(shown, std::string("A: ") + disk).find("(asked for)"),
                      std::string::npos)
                << shown;
            session.Keys({"Enter"});
            ASSERT_TRUE(
                session.WaitFor(std::string("Diskette ") + disk + " is in drive A:.", &shown))
                << shown;
            session.Keys({"Enter"});
        }
        ASSERT_TRUE(session.WaitFor("Vantrel Notes is installed.", &shown)) << shown;
        EXPECT_NE(shown.find("(i)"), std::string::npos) << shown;
        session.Keys({"Enter"});
        EXPECT_EQ(session.WaitForExit(), 0);
    }
    // The screen closed, the terminal says what a batch run says last.
    EXPECT_EQ(ReadText(Errors()),
              "vtlinstall: installed 15 files on C: (" + (root_ / "term" / "C").string() + ")\n");
    std::map<std::string, std::string> installed = Tree(root_ / "term" / "C");
    EXPECT_TRUE(installed.count("VNOTES/VNOTES.EXE"));
    EXPECT_TRUE(installed.count("VNOTES/DATA/WORDS.TXT"));
    EXPECT_NE(installed["WINDOWS/WIN.INI"].find("JQR"), std::string::npos)
        << installed["WINDOWS/WIN.INI"];

    std::string recorded = ReadText(Record());
    EXPECT_NE(recorded.find("once dialog INSTALLPROMPT set 200 \"JQR\" click 1"), std::string::npos)
        << recorded;
    int status =
        RunWithoutTerminal({INSTALL_BINARY, "--batch", "--floppy", floppy_, "--answers",
                            Record().string(), "--drive", "C=" + (root_ / "batch" / "C").string()},
                           root_);
    EXPECT_EQ(status, 0) << ReadText(root_ / "batch-output.txt");
    std::map<std::string, std::string> replayed = Tree(root_ / "batch" / "C");
    EXPECT_EQ(replayed.size(), installed.size());
    for (const auto& [name, bytes] : installed) {
        auto it = replayed.find(name);
        ASSERT_NE(it, replayed.end()) << name;
        EXPECT_TRUE(it->second == bytes) << name;
    }
}

// A run that uses Options (and its Help), About, Help and a wrong diskette through F2 is
// recorded so that a batch run replays it with every rule used, installing the same tree.
TEST_F(InstallRunTest, ARecordingWithMenusHelpAndAWrongDisketteReplaysStrictly) {
    std::string shown;
    {
        TmuxSession session(
            "install_record", root_,
            {INSTALL_BINARY, "--floppy", floppy_, "--drive", "C=" + (root_ / "term" / "C").string(),
             "--record", Record().string()});
        ASSERT_TRUE(session.WaitFor("Your initials", &shown)) << shown;
        session.Text("JQR");
        ASSERT_TRUE(session.WaitFor("JQR", &shown)) << shown;
        session.Keys({"Enter"});
        ASSERT_TRUE(WaitForMainWindow(session, &shown)) << shown;
        // Options: the examples left out, and the dialog's help read.
        session.Keys({"M-o"});
        ASSERT_TRUE(session.WaitFor("Install Optional Directories", &shown)) << shown;
        // The dialog over the main window keeps all of the main window in view.
        EXPECT_NE(shown.find("Three diskettes, every kind of special file."), std::string::npos)
            << shown;
        session.Keys({"e"});
        ASSERT_TRUE(session.WaitFor("[ ] Examples:", &shown)) << shown;
        session.Keys({"M-h"});
        ASSERT_TRUE(session.WaitFor("Grayed-out items are mandatory", &shown)) << shown;
        session.Keys({"Enter"});
        ASSERT_TRUE(session.WaitUntil(
            [](const std::string& s) {
                return s.find("Grayed-out items") == std::string::npos &&
                       s.find("[ ] Examples:") != std::string::npos;
            },
            &shown))
            << shown;
        session.Keys({"Enter"});
        ASSERT_TRUE(session.WaitUntil(
            [](const std::string& s) {
                return s.find("Install Optional Directories") == std::string::npos &&
                       s.find("< Install >") != std::string::npos;
            },
            &shown))
            << shown;
        // About, from the system menu.
        session.Keys({"M-Space"});
        ASSERT_TRUE(session.WaitFor("About...", &shown)) << shown;
        session.Keys({"a"});
        ASSERT_TRUE(session.WaitFor("Version 1.1d", &shown)) << shown;
        session.Keys({"Enter"});
        ASSERT_TRUE(session.WaitUntil(
            [](const std::string& s) { return s.find("Version 1.1d") == std::string::npos; },
            &shown))
            << shown;
        // Help, from the main window.
        session.Keys({"M-h"});
        ASSERT_TRUE(session.WaitFor("Install Help", &shown)) << shown;
        session.Keys({"Enter"});
        ASSERT_TRUE(session.WaitUntil(
            [](const std::string& s) {
                return s.find("Install Help") == std::string::npos &&
                       s.find("< Install >") != std::string::npos;
            },
            &shown))
            << shown;
        session.Keys({"Enter"});
        ASSERT_TRUE(session.WaitFor("Make sure the floppy diskette marked", &shown)) << shown;
        session.Keys({"Enter"});
        // Diskette 2 is asked for: diskette 3 goes in, and the installer says it is not the one.
        ASSERT_TRUE(session.WaitFor("Select OK when ready.", &shown)) << shown;
        session.Keys({"F2"});
        ASSERT_TRUE(session.WaitFor("Enter inserts", &shown)) << shown;
        session.Keys({"Down", "Enter"});
        ASSERT_TRUE(session.WaitFor("Diskette 3 is in drive A:.", &shown)) << shown;
        session.Keys({"Enter"});
        ASSERT_TRUE(session.WaitFor("Data not found on this diskette.", &shown)) << shown;
        session.Keys({"F2"});
        ASSERT_TRUE(session.WaitFor("Enter inserts", &shown)) << shown;
        EXPECT_NE(LineWith(shown, "A: 2").find("(asked for)"), std::string::npos) << shown;
        session.Keys({"Enter"});
        ASSERT_TRUE(session.WaitFor("Diskette 2 is in drive A:.", &shown)) << shown;
        session.Keys({"Enter"});
        ASSERT_TRUE(session.WaitUntil(
            [](const std::string& s) {
                return s.find("Data not found") == std::string::npos &&
                       s.find("Disk 3\".  Select OK when ready.") != std::string::npos;
            },
            &shown))
            << shown;
        session.Keys({"F2"});
        ASSERT_TRUE(session.WaitFor("Enter inserts", &shown)) << shown;
        session.Keys({"Enter"});
        ASSERT_TRUE(session.WaitFor("Diskette 3 is in drive A:.", &shown)) << shown;
        session.Keys({"Enter"});
        ASSERT_TRUE(session.WaitFor("Vantrel Notes is installed.", &shown)) << shown;
        session.Keys({"Enter"});
        EXPECT_EQ(session.WaitForExit(), 0);
    }
    std::map<std::string, std::string> installed = Tree(root_ / "term" / "C");
    EXPECT_FALSE(installed.count("VNOTES/EXAMPLES")) << "the examples were left out";
    const std::string recorded = ReadText(Record());
    EXPECT_EQ(recorded.find("ABOUT"), std::string::npos) << recorded;
    EXPECT_EQ(recorded.find("Data not found"), std::string::npos) << recorded;
    int status = RunWithoutTerminal(
        {INSTALL_BINARY, "--batch", "--floppy", floppy_, "--answers", Record().string(),
         "--strict-answers", "--drive", "C=" + (root_ / "batch" / "C").string()},
        root_);
    EXPECT_EQ(status, 0) << ReadText(root_ / "batch-output.txt") << recorded;
    EXPECT_EQ(Tree(root_ / "batch" / "C"), installed) << recorded;
}

// In a terminal larger than the screen, the windows are in its middle, with the values given by
// name filled in; the diskette list lies over them without moving them; a cancelled run says so
// on standard error.
TEST_F(InstallRunTest, ALargeTerminalShowsTheWindowsInItsMiddle) {
    std::string shown;
    {
        TmuxSession session("install_large", root_,
                            {"sh", "-c",
                             ShellQuote(INSTALL_BINARY) + " --floppy " + ShellQuote(floppy_) +
                                 " --drive " + ShellQuote("C=" + (root_ / "term" / "C").string()) +
                                 " --set 'ProgramDir=C:\\ELSEWHERE' --set Initials=XYZ 2>" +
                                 ShellQuote(Errors().string())},
                            "screen", 200, 60);
        // The values given by name are shown filled in.
        ASSERT_TRUE(session.WaitFor("Your initials", &shown)) << shown;
        ASSERT_TRUE(session.WaitFor("XYZ", &shown)) << shown;
        session.Text("ABC");
        ASSERT_TRUE(session.WaitFor("ABC", &shown)) << shown;
        EXPECT_EQ(shown.find("ABCVTN"), std::string::npos) << shown;
        session.Keys({"Enter"});
        ASSERT_TRUE(WaitForMainWindow(session, &shown)) << shown;
        // The main window (62 columns and 21 rows with its frame) in the middle of 200 by 59.
        std::istringstream lines(shown);
        int row = 0, captionRow = -1;
        for (std::string line; std::getline(lines, line); ++row) {
            if (captionRow < 0 && line.find("Install Vantrel Notes") != std::string::npos) {
                captionRow = row;
            }
        }
        EXPECT_EQ(captionRow, 5 + (59 - 30) / 2) << shown;
        EXPECT_NE(shown.find("Program:  C:\\ELSEWHERE"), std::string::npos) << shown;
        std::string caption = LineWith(shown, "Install Vantrel Notes");
        EXPECT_GE(caption.find("Install Vantrel Notes"), 60u + 9u) << shown;
        std::string bottom = LineWith(shown, "Three diskettes, every kind of special file.");
        session.Keys({"F2"});
        std::string withList;
        ASSERT_TRUE(session.WaitFor("Enter inserts", &withList)) << withList;
        EXPECT_EQ(LineWith(withList, "Three diskettes, every kind of special file."), bottom)
            << withList;
        session.Keys({"Escape"});
        ASSERT_TRUE(session.WaitUntil(
            [](const std::string& s) { return s.find("Enter inserts") == std::string::npos; },
            &shown))
            << shown;
        session.Keys({"C-c"});
        EXPECT_EQ(session.WaitForExit(), 1);
    }
    std::string said = ReadText(Errors());
    EXPECT_EQ(said.rfind("vtlinstall: ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}
#endif

}  // namespace
}  // namespace terminal::testing
