// The install program itself in batch mode: the prompt with its response format and WIN.INI,
// remembered directories, a previous installation, the disk-space questions, the Options
// dialog and the run-time source dialog, from response files to the installed tree.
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

namespace fs = std::filesystem;

// Gives each test a directory tree of its own, whose C and A directories serve as the drives of a
// separate installer process. A test writes the script and other input files, calls Run once, then
// judges the exit status, the transcript and the files left in the tree.
class BatchModesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process number keeps test processes running side by side apart, the counter keeps
        // the tests within one process apart.
        static std::atomic<int> counter{0};
        root_ = fs::path(::testing::TempDir()) /
                ("vt_modes_batch_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // Process numbers are used again, so a tree left by an earlier run could have this name
        // and its files would pass for installed ones.
        fs::remove_all(root_);
        // The WINDOWS directory exists but WIN.INI does not, so a test that finds the file without
        // having written it knows that the installer did.
        fs::create_directories(root_ / "C" / "WINDOWS");
        fs::create_directories(root_ / "A");
        Write("A/PROG.EXE", "program\r\n");
        Write("A/DATA.DAT", "data\r\n");
    }
    void TearDown() override {
        // With an error code remove_all does not throw, so a failed cleanup does not fail the
        // test.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Binary mode keeps the \r\n of the contents exact. The temporary stream is closed at the end
    // of its statement, so the file is complete before the installer starts.
    void Write(const std::string& name, const std::string& bytes) {
        fs::create_directories((root_ / name).parent_path());
        std::ofstream(root_ / name, std::ios::binary) << bytes;
    }
    // A missing file reads as an empty string. Use Exists where the difference matters.
    std::string Read(const std::string& name) {
        std::ifstream in(root_ / name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    bool Exists(const std::string& name) { return fs::exists(root_ / name); }

    // Runs bin/vtlinstall with the response file; returns its exit status.
    int Run(const std::string& answers, const std::string& extra = "",
            const std::string& programArgs = "") {
        Write("answers.txt", answers);
        // The paths stand in single quotes for the shell. extra and programArgs go in bare so that
        // they can hold several arguments, and their callers quote what needs it. What follows
        // "--" is for the installer, what precedes it sets up its machine.
        std::string command = std::string("'") + INSTALL_BINARY +
                              "' --batch --drive 'C=" + (root_ / "C").string() +
                              "' --floppy 'A=" + (root_ / "A").string() + "' --answers '" +
                              (root_ / "answers.txt").string() + "' --transcript '" +
                              (root_ / "transcript.jsonl").string() + "' " + extra + " -- " +
                              programArgs + " >'" + (root_ / "out.txt").string() + "' 2>&1";
        // std::system waits for the end of the command, so the transcript can be read straight
        // away. An abnormal end gives -1, which no exit status equals.
        int rc = std::system(command.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    // Read from the file afresh at each call. If the installer wrote no transcript the result is
    // empty, so an expectation that some line is absent also holds then; the exit status tells the
    // two apart.
    std::vector<std::string> Transcript() {
        std::ifstream in(root_ / "transcript.jsonl");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // The transcript's lines that hold every one of the texts.
    std::vector<std::string> Lines(std::initializer_list<std::string_view> texts) {
        // The search is on the raw JSON text, so a text must be escaped as it is there: C:\ELSE
        // appears as C:\\ELSE, which takes four backslashes in a C++ literal.
        std::vector<std::string> found;
        for (const std::string& line : Transcript()) {
            bool all = true;
            for (std::string_view t : texts) {
                all = all && line.find(t) != std::string::npos;
            }
            if (all) {
                found.push_back(line);
            }
        }
        return found;
    }
    // Streamed into the expectations, so that a failure shows the whole course of the run.
    std::string All() {
        std::string all;
        for (const std::string& line : Transcript()) {
            all += line + "\n";
        }
        return all;
    }

    fs::path root_;
};

std::string Script(const std::string& appOptions, const std::string& dirs, const std::string& files,
                   const std::string& prompt = "") {
    // The application record carries both names that the previous-installation tests rely on: the
    // WIN.INI section for LOOK_FOR_NAME and the program file VANTREL.EXE for LOOK_FOR_EXE.
    std::string s =
        "[application]\n(\"Vantrel\", \"Vantrel\", \"\", \"Vantrel 1.1\", \"\", \"\", "
        "\"Press Install.\", \"VANTREL.EXE\", " +
        appOptions + ")\n\n[directory]\n" + dirs +
        "\n[diskette]\n(\"Vantrel Disk 1\")\n\n[file]\n" + files;
    // Without a prompt the section is left out altogether, and the run goes on without the
    // INSTALLPROMPT dialog.
    if (!prompt.empty()) {
        s += "\n[prompt]\n" + prompt + "\n";
    }
    return s;
}

// The space tests depend on the 100 in this record: 99 free is refused and 100 is enough.
// SAVE_STICK is what puts the ProgDir line into WIN.INI at the end.
const std::string kProgDir =
    "(\"Prog\", \"&Program:\", \"ProgDir\", \"C:\\VANTREL\", \"Copying...\", \"\", 100, 100, 0, "
    "0, SAVE_STICK)\n";
// Meant to follow kProgDir, which makes it directory 1 and gives it the check box 151 in the
// Options dialog.
const std::string kDataDir =
    "(\"Data\", \"&Data:\", \"DataDir\", \"C:\\VDATA\", \"Copying...\", \"\", 100, 100, 0, 0, "
    "NEW_OPTIONAL_YES)\n";
const std::string kProgFile = "(0, 0, \"PROG.EXE\", \"PROG.EXE\", NONE)\n";
// The second number of a file record is the index of its directory, so these need a script with
// kProgDir and kDataDir in that order.
const std::string kFiles =
    "(0, 0, \"PROG.EXE\", \"PROG.EXE\", NONE)\n(0, 1, \"DATA.DAT\", \"DATA.DAT\", NONE)\n";

TEST_F(BatchModesTest, PromptRefusesABadAnswerAndTheFinishWritesWinIni) {
    Write("A/INSTALL.INF",
          Script("NONE", kProgDir, "(0, 0, \"PROG.EXE\", \"PROG.EXE\", NONE)\n",
                 "(\"Serial\", \"Type your serial number.\", \"Serial\", \"AA-####\", \"\", "
                 "SAVE_STICK)"));
    Write("C/WINDOWS/WIN.INI", "[Other]\r\nA=1\r\n");
    // The first rule is used up by the first wait. "ab 1234" has a blank where AA-#### wants the
    // dash, so the dialog comes back and the second rule answers it.
    EXPECT_EQ(Run("once dialog INSTALLPROMPT set 200 \"ab 1234\" click 1\n"
                  "dialog INSTALLPROMPT set 200 \"ab-1234\" click 1\n"),
              0)
        << All();
    EXPECT_EQ(Lines({"\"event\":\"box\"", "(INFO 301)"}),
              std::vector<std::string>{
                  "{\"event\":\"box\",\"caption\":\"Install Vantrel\",\"text\":\"Response is not "
                  "in the expected format. Check your documentation and try again.   (INFO "
                  "301)\",\"style\":16,\"answer\":\"OK\"}"});
    EXPECT_EQ(Lines({"\"window\":\"INSTALLPROMPT\""}).size(), 2u);
    EXPECT_EQ(Read("C/VANTREL/PROG.EXE"), "program\r\n");
    // The foreign section stays untouched and the new one follows after a blank line. The serial
    // number typed as ab-1234 is stored in upper case.
    EXPECT_EQ(Read("C/WINDOWS/WIN.INI"),
              "[Other]\r\nA=1\r\n\r\n[Vantrel]\r\nSerial=AB-1234\r\nProgDir=C:\\VANTREL\r\n");
    EXPECT_EQ(Lines({"Installation completed successfully."}).size(), 1u);
}

TEST_F(BatchModesTest, CancelledPromptEndsWithoutWinIni) {
    // The default answer 12 has two digits where ### asks for three.
    Write("A/INSTALL.INF",
          Script("NONE", kProgDir, "(0, 0, \"PROG.EXE\", \"PROG.EXE\", NONE)\n",
                 "(\"Serial\", \"Type your serial number.\", \"Serial\", \"###\", \"12\", "
                 "SAVE_STICK)"));
    // The default answer does not match; the second wait of the dialog presses Cancel.
    EXPECT_EQ(Run(""), 1) << All();
    EXPECT_FALSE(Exists("C/WINDOWS/WIN.INI"));
    EXPECT_FALSE(Exists("C/VANTREL"));
    EXPECT_EQ(Lines({"(INFO 301)"}).size(), 1u);
}

TEST_F(BatchModesTest, RememberedDirectoryIsShownAndUsed) {
    Write("A/INSTALL.INF",
          Script("NONE",
                 "(\"Prog\", \"&Program:\", \"ProgDir\", \"C:\\VANTREL\", \"Copying...\", \"\", "
                 "100, 100, 0, 0, USE_STICK SAVE_STICK)\n",
                 "(0, 0, \"PROG.EXE\", \"PROG.EXE\", NONE)\n"));
    // This remembered value must win over C:\VANTREL from the script, because the directory has
    // USE_STICK.
    Write("C/WINDOWS/WIN.INI", "[Vantrel]\r\nProgDir=C:\\ELSE\r\n");
    EXPECT_EQ(Run(""), 0) << All();
    EXPECT_EQ(Lines({"\"window\":\"QXINSTALL\"", "\"106\":\"C:\\\\ELSE\""}).size(), 1u) << All();
    EXPECT_EQ(Read("C/ELSE/PROG.EXE"), "program\r\n");
    EXPECT_FALSE(Exists("C/VANTREL"));
    // SAVE_STICK writes the same value back: the line is replaced, not added a second time.
    EXPECT_EQ(Read("C/WINDOWS/WIN.INI"), "[Vantrel]\r\nProgDir=C:\\ELSE\r\n");
}

TEST_F(BatchModesTest, PreviousInstallationWithAbortEnds) {
    Write("A/INSTALL.INF", Script("LOOK_FOR_EXE ABORT", kProgDir, kProgFile));
    // LOOK_FOR_EXE finds the program in the Windows directory although the target directory does
    // not exist.
    Write("C/WINDOWS/VANTREL.EXE", "old");
    EXPECT_EQ(Run(""), 1) << All();
    EXPECT_EQ(Lines({"\"event\":\"box\""}),
              std::vector<std::string>{
                  "{\"event\":\"box\",\"caption\":\"Install Vantrel\",\"text\":\"Error: A "
                  "previous installation of Vantrel exists.  (A copy of VANTREL.EXE was found.)  "
                  "Installation will now end.   (INFO 300)\",\"style\":16,\"answer\":\"OK\"}"});
    // The run ends before the main window opens, so nothing could be chosen or copied.
    EXPECT_TRUE(Lines({"\"window\":\"QXINSTALL\""}).empty());
    EXPECT_FALSE(Exists("C/VANTREL"));
}

TEST_F(BatchModesTest, PreviousInstallationWithWarnGoesOnAfterOk) {
    Write("A/INSTALL.INF", Script("LOOK_FOR_NAME WARN", kProgDir, kProgFile));
    // LOOK_FOR_NAME goes by the section in WIN.INI. No VANTREL.EXE exists on the drive here.
    Write("C/WINDOWS/WIN.INI", "[Vantrel]\r\nProgDir=C:\\VANTREL\r\n");
    EXPECT_EQ(Run(""), 0) << All();
    EXPECT_EQ(
        Lines({"\"style\":49", "(The Vantrel label was found in WIN.INI.)", "(INFO 308)"}).size(),
        1u)
        << All();
    EXPECT_EQ(Lines({"\"window\":\"QXINSTALL\"", "Previous installation found."}).size(), 1u);
    EXPECT_EQ(Read("C/VANTREL/PROG.EXE"), "program\r\n");
}

TEST_F(BatchModesTest, PreviousInstallationWithWarnCancelled) {
    Write("A/INSTALL.INF", Script("LOOK_FOR_NAME WARN", kProgDir, kProgFile));
    Write("C/WINDOWS/WIN.INI", "[Vantrel]\r\nProgDir=C:\\VANTREL\r\n");
    // Without this rule the warning is answered with OK and the installation goes on, as in the
    // test before.
    EXPECT_EQ(Run("box \"Warning: A previous installation\" Cancel\n"), 1) << All();
    EXPECT_TRUE(Lines({"\"window\":\"QXINSTALL\""}).empty());
    EXPECT_FALSE(Exists("C/VANTREL"));
}

TEST_F(BatchModesTest, NotEnoughSpaceReturnsToEditing) {
    Write("A/INSTALL.INF", Script("NONE", kProgDir, "(0, 0, \"PROG.EXE\", \"PROG.EXE\", NONE)\n"));
    // One less than the 100 that the directory asks for.
    EXPECT_EQ(Run("", "--free C=99"), 1) << All();
    EXPECT_EQ(Lines({"\"event\":\"box\"", "(INFO 313)"}),
              std::vector<std::string>{"{\"event\":\"box\",\"caption\":\"Install Vantrel\","
                                       "\"text\":\"There is not enough disk space on Drive C: "
                                       "to install Vantrel.   (INFO 313)\",\"style\":16,"
                                       "\"answer\":\"OK\"}"});
    // Back to editing: the window waits again and its second wait presses Cancel.
    EXPECT_EQ(Lines({"\"window\":\"QXINSTALL\""}).size(), 2u);
    // The space is checked before the target directory is made, so a refusal leaves no trace on
    // the drive.
    EXPECT_FALSE(Exists("C/VANTREL"));
}

TEST_F(BatchModesTest, ExactlyEnoughSpaceInstalls) {
    Write("A/INSTALL.INF", Script("NONE", kProgDir, "(0, 0, \"PROG.EXE\", \"PROG.EXE\", NONE)\n"));
    // The other side of the limit: free space equal to the need is enough.
    EXPECT_EQ(Run("", "--free C=100"), 0) << All();
    EXPECT_EQ(Read("C/VANTREL/PROG.EXE"), "program\r\n");
}

TEST_F(BatchModesTest, MinimalInstallationLeavesOutNoMinInstallFiles) {
    Write("A/INSTALL.INF",
          Script("NONE",
                 "(\"Prog\", \"&Program:\", \"\", \"C:\\VANTREL\", \"Copying...\", \"\", 100, "
                 "100, 0, 40, NONE)\n",
                 "(0, 0, \"PROG.EXE\", \"PROG.EXE\", NONE)\n"
                 "(0, 0, \"DATA.DAT\", \"DATA.DAT\", NO_MIN_INSTALL)\n"));
    // 60 is too little for the full installation but enough for the minimal one, so the question
    // appears. Yes leaves out DATA.DAT, whose record has NO_MIN_INSTALL.
    EXPECT_EQ(Run("box \"though a minimal installation will fit\" Yes\n", "--free C=60"), 0)
        << All();
    // Style 291 is 35, a question with Yes, No and Cancel, plus 256, which makes the second button
    // the default.
    EXPECT_EQ(Lines({"(INFO 307)", "\"style\":291", "\"answer\":\"Yes\""}).size(), 1u) << All();
    EXPECT_EQ(Read("C/VANTREL/PROG.EXE"), "program\r\n");
    EXPECT_FALSE(Exists("C/VANTREL/DATA.DAT"));
}

TEST_F(BatchModesTest, MinimalQuestionDefaultsToNo) {
    Write("A/INSTALL.INF",
          Script("NONE",
                 "(\"Prog\", \"&Program:\", \"\", \"C:\\VANTREL\", \"Copying...\", \"\", 100, "
                 "100, 0, 40, NONE)\n",
                 "(0, 0, \"PROG.EXE\", \"PROG.EXE\", NONE)\n"));
    // No rule answers the box, so it gets its default button, No, and the run ends without
    // installing.
    EXPECT_EQ(Run("", "--free C=60"), 1) << All();
    EXPECT_EQ(Lines({"(INFO 307)", "\"answer\":\"No\""}).size(), 1u) << All();
    EXPECT_FALSE(Exists("C/VANTREL"));
}

TEST_F(BatchModesTest, OptionsDialogLeavesADirectoryOut) {
    Write("A/INSTALL.INF", Script("NONE", kProgDir + kDataDir, kFiles));
    // The main window waits twice. The "once" rule takes the first wait and opens the Options
    // dialog; after that the last rule presses Install. Were the last rule to come first, the
    // dialog might not be reached.
    EXPECT_EQ(Run("once dialog QXINSTALL click 113\n"
                  "dialog INSTALLOPTIONS uncheck 151 click 1\n"
                  "dialog QXINSTALL click 1\n"),
              0)
        << All();
    EXPECT_EQ(
        Lines({"\"window\":\"INSTALLOPTIONS\"", "\"150\":\"&Program:\"", "\"151\":\"&Data:\""})
            .size(),
        1u)
        << All();
    // The second wait of the main window shows the left-out row as a grey text.
    EXPECT_EQ(Lines({"\"window\":\"QXINSTALL\"", "\"131\":\"C:\\\\VDATA\""}).size(), 1u) << All();
    EXPECT_EQ(Read("C/VANTREL/PROG.EXE"), "program\r\n");
    EXPECT_FALSE(Exists("C/VDATA"));
}

TEST_F(BatchModesTest, HelpDialogShowsTheHelpText) {
    Write("A/INSTALL.INF", Script("NONE", kProgDir, "(0, 0, \"PROG.EXE\", \"PROG.EXE\", NONE)\n"));
    // There is no rule for the help dialog itself. Its default answer has to close it, so that the
    // main window waits again and Install can be pressed.
    EXPECT_EQ(Run("once dialog QXINSTALL click 160\ndialog QXINSTALL click 1\n"), 0) << All();
    EXPECT_EQ(Lines({"\"window\":\"INSTALLHELP\"",
                     "\"161\":\"Vantrel will be installed in the indicated directories.  To "
                     "install to alternate directories, edit the appropriate directory "
                     "names.\\r\\n\\r\\nGrayed-out directories are optional and will not be "
                     "installed.  To install an optional directory, select the Options... "
                     "pushbutton.\\r\\n\\r\\nSelect Install to start the installation or Cancel "
                     "to quit.\""})
                  .size(),
              1u)
        << All();
}

TEST_F(BatchModesTest, RuntimeModeAsksForTheSourceDrive) {
    Write("A/INSTALL.INF", Script("NONE", kProgDir, "(0, 0, \"PROG.EXE\", \"PROG.EXE\", NONE)\n"));
    // The source dialog is left to its default answer, and the file then comes from the diskette
    // in A:.
    EXPECT_EQ(Run("", "--runtime"), 0) << All();
    EXPECT_EQ(Lines({"\"window\":\"QXINSTALL\"", "Runtime installation."}).size(), 1u) << All();
    EXPECT_EQ(Lines({"\"window\":\"INSTALLRUNTIME\"", "\"204\":\"Vantrel Disk 1\""}).size(), 1u)
        << All();
    EXPECT_EQ(Read("C/VANTREL/PROG.EXE"), "program\r\n");
}

TEST_F(BatchModesTest, HardDiskSwitchWithAnotherDrive) {
    Write("A/INSTALL.INF", Script("NONE", kProgDir, "(0, 0, \"PROG.EXE\", \"PROG.EXE\", NONE)\n"));
    fs::create_directories(root_ / "D");
    // The contents differ from those of A:'s PROG.EXE, so the installed file shows which drive it
    // was read from.
    Write("D/PROG.EXE", "from d\r\n");
    // Button 207 leads to the dialog for another drive. Drive Q: is refused and the dialog asks
    // again, which is why it appears twice below; the second rule then gives D:. The switch /HD
    // goes to the installer, while --drive adds D: to its machine.
    EXPECT_EQ(Run("dialog INSTALLRUNTIME click 207 click 1\n"
                  "once dialog INSTALLOTHER set 208 \"q\" click 1\n"
                  "dialog INSTALLOTHER set 208 \"d\" click 1\n",
                  "--drive 'D=" + (root_ / "D").string() + "'", "/HD"),
              0)
        << All();
    EXPECT_EQ(Lines({"Non-existent drive specified - Q:   (INFO 57)"}).size(), 1u) << All();
    EXPECT_EQ(Lines({"\"window\":\"INSTALLOTHER\""}).size(), 2u);
    EXPECT_EQ(Read("C/VANTREL/PROG.EXE"), "from d\r\n");
}

// A re-installation whose directory is emptied first: the space its files take may come back.
const std::string kReclaimableDir =
    "(\"Prog\", \"&Program:\", \"\", \"C:\\VANTREL\", \"Copying...\", \"\", 100, 100, 0, "
    "40, DELETE)\n";

TEST_F(BatchModesTest, ReinstallationWhereAMinimalOneFitsTriesAFullOne) {
    Write("A/INSTALL.INF", Script("LOOK_FOR_EXE", kReclaimableDir,
                                  "(0, 0, \"PROG.EXE\", \"PROG.EXE\", NONE)\n"
                                  "(0, 0, \"DATA.DAT\", \"DATA.DAT\", NO_MIN_INSTALL)\n"));
    // The old program lies in the target directory, and --path below puts that directory on the
    // search path, which is how LOOK_FOR_EXE finds it.
    Write("C/VANTREL/VANTREL.EXE", "old program");
    // With 61 free a minimal installation fits. Yes to this question asks for the full one all the
    // same, counting on the space that emptying the directory gives back.
    EXPECT_EQ(Run("box \"a full installation might be possible\" Yes\n",
                  "--free C=61 --path "
                  "'C:\\VANTREL'"),
              0)
        << All();
    EXPECT_EQ(Lines({"(INFO 304)",
                     "There is sufficient disk space on Drive C: for a minimal "
                     "installation.",
                     "\"answer\":\"Yes\""})
                  .size(),
              1u)
        << All();
    EXPECT_EQ(Lines({"\"window\":\"QXINSTALL\"", "Previous installation found."}).size(), 1u);
    EXPECT_EQ(Read("C/VANTREL/PROG.EXE"), "program\r\n");
    // DATA.DAT is left out of minimal installations, so its presence proves that the full one was
    // made.
    EXPECT_EQ(Read("C/VANTREL/DATA.DAT"), "data\r\n");
    EXPECT_FALSE(Exists("C/VANTREL/VANTREL.EXE"));  // deleted by the DELETE rule
}

TEST_F(BatchModesTest, ReinstallationWhereNothingFitsMayBeMinimal) {
    Write("A/INSTALL.INF", Script("LOOK_FOR_EXE", kReclaimableDir,
                                  "(0, 0, \"PROG.EXE\", \"PROG.EXE\", NONE)\n"
                                  "(0, 0, \"DATA.DAT\", \"DATA.DAT\", NO_MIN_INSTALL)\n"));
    Write("C/VANTREL/VANTREL.EXE", "old program");
    // One less than in the test before, and now not even the minimal installation is said to fit,
    // though 60 was enough for it in a new installation. Two questions follow each other: whether
    // to try at all, then whether to settle for the minimal subset.
    EXPECT_EQ(Run("box \"an installation might be possible\" Yes\n"
                  "box \"Install the minimal subset\" Yes\n",
                  "--free C=60 --path 'C:\\VANTREL'"),
              0)
        << All();
    EXPECT_EQ(Lines({"(INFO 306)",
                     "There is insufficient disk space on Drive C: to install "
                     "Vantrel."})
                  .size(),
              1u)
        << All();
    // Style 35 lacks the 256 of the question in a new installation, so here the first button, Yes,
    // is the default.
    EXPECT_EQ(Lines({"(INFO 305)", "\"style\":35", "\"answer\":\"Yes\""}).size(), 1u) << All();
    EXPECT_EQ(Read("C/VANTREL/PROG.EXE"), "program\r\n");
    // Its absence next to an installed PROG.EXE shows that the minimal subset was copied.
    EXPECT_FALSE(Exists("C/VANTREL/DATA.DAT"));
}

}  // namespace
