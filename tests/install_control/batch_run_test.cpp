// The install program itself, run in batch mode on a temporary drive C:, read back from its
// transcript.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Gives each test a temporary folder whose C subfolder serves as drive C:. A test may put a script
// there with WriteScript, then calls Run, and only after that Transcript, which reads the file
// that Run told the program to write.
class BatchRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps parallel test processes apart and the counter keeps tests of one
        // process apart; remove_all then clears what an earlier process with the same id may have
        // left.
        static std::atomic<int> counter{0};
        root_ =
            std::filesystem::path(::testing::TempDir()) /
            ("vt_install_batch_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "C");
    }
    void TearDown() override {
        // With an error code remove_all does not throw, so a failed clean-up does not fail the
        // test.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    void WriteScript(const std::string& text) {
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before Run starts the program.
        std::ofstream(root_ / "C" / "INSTALL.INF", std::ios::binary) << text;
    }

    // Runs bin/vtlinstall with the given extra options; returns its exit status.
    int Run(const std::string& extra = "") {
        // The single quotes keep the shell from interpreting the paths and the backslash in C:\,
        // but a path holding a single quote would break the command. The extra text goes in
        // unquoted, so it can carry several options.
        std::string command =
            std::string("'") + INSTALL_BINARY + "' --batch --drive 'C=" + (root_ / "C").string() +
            "' --cd 'C:\\' --transcript '" + (root_ / "transcript.jsonl").string() + "' " + extra +
            " >'" + (root_ / "out.txt").string() + "' 2>&1";
        int rc = std::system(command.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    std::vector<std::string> Transcript() {
        // A transcript that was not written gives an empty list, not an error, so tests check the
        // list before they index it.
        std::ifstream in(root_ / "transcript.jsonl");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    std::filesystem::path root_;
};

// The script is ten lines long and ends with a newline; text appended to it shifts no earlier line
// number.
const char kScript[] =
    "[application]\n"
    "(\"Vantrel\", \"Vantrel\", \"VANTREL\", \"Vantrel 1.1 Installation\", \"First footer\",\n"
    "  \"Second footer\", \"Press Install to start.\", \"\", NONE)\n"
    "\n"
    "[directory]\n"
    "(\"Prog\", \"&Program:\", \"ProgDir\", \"C:\\VANTREL\", \"Copying...\", \"\", 10, 10, 0, 0, "
    "NONE)\n"
    "(\"Data\", \"&Data:\", \"DataDir\", \"C:\\VANTREL\\DATA\", \"Copying...\", \"\", 0, 0, 0, 0, "
    "NONE)\n"
    "\n"
    "[diskette]\n"
    "(\"Vantrel Disk 1\")\n";

TEST_F(BatchRunTest, MainWindowWaitShowsEveryControlText) {
    WriteScript(kScript);
    EXPECT_EQ(Run(), 1);  // Install is pressed; the program ends without installing
    std::vector<std::string> lines = Transcript();
    const std::string* wait = nullptr;
    for (const auto& line : lines) {
        if (line.find("\"event\":\"wait\"") != std::string::npos &&
            line.find("\"window\":\"QXINSTALL\"") != std::string::npos) {
            // Points into lines, which must stay unchanged while wait is used.
            wait = &line;
            break;
        }
    }
    ASSERT_NE(wait, nullptr) << (lines.empty() ? "no transcript" : lines[0]);
    // These are raw JSON pieces, so a backslash in a path appears doubled in the transcript. The
    // opening quote keeps "1": from matching inside "101":.
    for (const char* control : {
             "\"100\":\"Vantrel 1.1 Installation\"",
             "\"101\":\"&Program:\"",
             "\"106\":\"C:\\\\VANTREL\"",
             "\"102\":\"&Data:\"",
             "\"107\":\"C:\\\\VANTREL\\\\DATA\"",
             "\"111\":\"Install Messages\"",
             "\"112\":\"New installation.\"",
             "\"1\":\"&Install\"",
             "\"2\":\"Cancel\"",
             "\"113\":\"&Options...\"",
             "\"160\":\"&Help...\"",
             "\"120\":\"First footer\"",
             "\"121\":\"Second footer\"",
         }) {
        EXPECT_NE(wait->find(control), std::string::npos) << control << "\n" << *wait;
    }
    // The script has two directory entries, which fill 101 with 106 and 102 with 107.
    EXPECT_EQ(wait->find("\"103\""), std::string::npos) << *wait;  // rows 2 to 4 are gone
    EXPECT_EQ(wait->find("\"110\""), std::string::npos) << *wait;
    EXPECT_NE(lines.back().find("{\"event\":\"end\",\"status\":1}"), std::string::npos);
}

TEST_F(BatchRunTest, ScriptErrorShowsItsBoxAndEnds) {
    // The blank line is 11, [file] is 12 and the bad entry is 13, the number the message must
    // give.
    WriteScript(std::string(kScript) + "\n[file]\n(0, 0, \"A.EXE\", \"C:A.EXE\", NONE)\n");
    EXPECT_EQ(Run(), 1);
    std::vector<std::string> lines = Transcript();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "{\"event\":\"box\",\"caption\":\"Install Error\",\"text\":\"An error occurred while "
              "reading the information file:  Invalid absolute path at line 13 - C:A.EXE.   (INFO "
              "24)\",\"style\":16,\"answer\":\"OK\"}");
    EXPECT_EQ(lines[1], "{\"event\":\"end\",\"status\":1}");
}

TEST_F(BatchRunTest, RunningApplicationModuleIsRefused) {
    WriteScript(kScript);
    // VANTREL is the third field of the script's application entry.
    EXPECT_EQ(Run("--module VANTREL"), 1);
    std::vector<std::string> lines = Transcript();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(
        lines[0].find("A new version of \\\"Vantrel\\\" cannot be installed while an existing "
                      "one is running.   (INFO 72)"),
        std::string::npos)
        << lines[0];
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(BatchRunTest, MissingScriptNamesItsPath) {
    EXPECT_EQ(Run(), 1);
    std::vector<std::string> lines = Transcript();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("Could not open input file C:\\\\install.inf for reading.   (INFO 40)"),
              std::string::npos)
        << lines[0];
}

}  // namespace
