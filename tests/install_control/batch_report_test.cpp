// What a batch run of the installer says: a line on standard error for every box and answer, a
// last line with the outcome (the drives installed on, or what ended the run), the rules that
// could not be carried out or never matched, --quiet, and the plain-text log. The real program
// runs on the bundled sample's diskettes and on diskettes made here.
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fresh_directory.h"
#include "tests/support/read_only_mount.h"

namespace {

namespace fs = std::filesystem;

// Makes one shell word of a path or of a whole option value such as "A=dir1,dir2". The text itself
// must hold no single quote, since that would end the word early.
std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

// A file that is missing gives an empty string, not an error, so a check on the contents is what
// notices its absence.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, closed at the end of the statement, so the bytes are on disk before a
// following Run starts the installer.
void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A newline at the end adds no empty last line, while blank lines in between are kept. The size is
// therefore also the line number of the last line, which RulesThatNeverMatchedAreListed uses.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// What one run left behind: err is the raw text for failure messages, lines the same text split
// for the checks. A status of -1 means that the program did not exit by itself, for example
// because a signal ended it.
struct Result {
    int status = -1;
    std::string err;
    std::vector<std::string> lines;  // of standard error
    // A run that wrote nothing gives an empty string here, so comparing the last line needs no
    // check for emptiness first.
    std::string Last() const { return lines.empty() ? std::string() : lines.back(); }
    // Compares whole lines, so a box or answer line with anything added or missing does not count.
    bool Has(const std::string& line) const {
        for (const std::string& l : lines) {
            if (l == line) {
                return true;
            }
        }
        return false;
    }
};

class BatchReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = vt::testing::FreshTestDirectory("install_report");
        fs::create_directories(C());
    }
    void TearDown() override {
        // The overload with an error code does not throw, so trouble in cleaning up cannot hide
        // the result of the test.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path C() const { return root_ / "C"; }
    static fs::path Disk(int n) {
        return fs::path(SAMPLE_DISKETTES) / ("disk" + std::to_string(n));
    }
    // The order of the folders is the order of the diskettes in drive A:. The case of the wrong
    // diskette below leaves out disk 2 to get the installer's complaint.
    static std::string SampleDiskettes() {
        return "A=" + Disk(1).string() + "," + Disk(2).string() + "," + Disk(3).string();
    }
    static std::string DemoAnswers() { return Read(fs::path(SAMPLE_SOURCE) / "demo-answers.txt"); }
    fs::path Answers() const { return root_ / "answers.txt"; }

    // Runs bin/vtlinstall in batch mode on drive C: of this test; answers, when not empty, is the
    // text of the response file.
    Result Run(const std::string& options, const std::string& answers = "") {
        // The options go into the shell command unchanged, so callers must quote paths themselves.
        std::string command = std::string("'") + INSTALL_BINARY + "' --batch --drive " +
                              Quote("C=" + C().string()) + " " + options;
        // Without answers the --answers option is left out altogether, so the run has no response
        // file instead of an empty one.
        if (!answers.empty()) {
            Write(Answers(), answers);
            command += " --answers " + Quote(Answers());
        }
        // Standard input is empty, so the program cannot wait for a person. Both output files are
        // overwritten by each run; what a test needs from an earlier run must be taken from its
        // Result.
        command += " </dev/null >" + Quote(root_ / "out.txt") + " 2>" + Quote(root_ / "err.txt");
        int rc = std::system(command.c_str());
        Result r;
        // std::system returns a wait status, not the exit code: the code is only meaningful when
        // the program exited normally.
        r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        r.err = Read(root_ / "err.txt");
        r.lines = Lines(r.err);
        return r;
    }
    Result RunSample(const std::string& extra = "") {
        return Run("--floppy " + Quote(SampleDiskettes()) + " " + extra, DemoAnswers());
    }

    fs::path root_;
};

// Every failing run of the common kinds ends with a line that says why.
TEST_F(BatchReportTest, EveryFailingRunSaysWhy) {
    // Diskettes of a product whose one file does not fit the space left on C:.
    fs::path small = root_ / "small";
    Write(small / "INSTALL.INF",
          "[application]\n"
          "(\"Big\", \"Big\", \"\", \"Big\", \"\", \"\", \"Press Install.\", \"\", NONE)\n"
          "\n"
          "[directory]\n"
          "(\"Prog\", \"&Program:\", \"\", \"C:\\BIG\", \"Copying...\", \"\", 0, 0, 0, 0, NONE)\n"
          "\n"
          "[diskette]\n"
          "(\"Big Disk 1\")\n"
          "\n"
          "[file]\n"
          "(0, 0, \"BIG.DAT\", \"BIG.DAT\", NONE)\n");
    Write(small / "BIG.DAT", std::string(200000, 'x'));
    const std::string demo = DemoAnswers();
    struct Case {
        const char* what;
        std::string options;
        std::string answers;
        int status;
        std::string last;  // the beginning of the last line
    };
    const std::vector<Case> cases = {
        {"diskettes of the wrong folder",
         "--floppy " + Quote("A=" + Disk(1).parent_path().string()), "", 1,
         "vtlinstall: failed after INFO 40: Could not open input file A:\\install.inf for reading. "
         "-> OK"},
        {"no diskettes and no script", "--cd 'C:\\'", "", 1,
         "vtlinstall: failed after INFO 40: Could not open input file C:\\install.inf for reading. "
         "-> OK"},
        {"the wrong diskette",
         "--floppy " + Quote("A=" + Disk(1).string() + "," + Disk(3).string()), demo, 3,
         "vtlinstall: the batch run gave up on the box \"INFO 210: Data not found on this "
         "diskette.  "
         "Please verify that the diskette in Drive A: is labeled \"Vantrel Notes Disk 2\".\" "
         "after it was shown 4 times in a row (answered Cancel)"},
        {"a refused path", "--floppy " + Quote(SampleDiskettes()),
         "dialog QXINSTALL set 106 \"C:\\VERYLONGNAME\" click 1\n" + demo, 3,
         "vtlinstall: the batch run gave up on the box \"INFO 59: Directory name VERYLONGNAME is "
         "too "
         "long.\" after it was shown 4 times in a row (answered OK)"},
        {"too little space for the product",
         "--floppy " + Quote(SampleDiskettes()) + " --free C=10000", demo, 3,
         "vtlinstall: the batch run gave up on window QXINSTALL after it waited 4 times in a row "
         "with the same texts (answered click 2); the last box was \"INFO 313: There is not "
         "enough disk space on Drive C: to install Vantrel Notes.\""},
        {"a disk that fills up", "--floppy " + Quote("A=" + small.string()) + " --free C=50000",
         "box \"Make sure\" OK\n", 1,
         "vtlinstall: failed after INFO 44: Insufficient disk space: Could not write to file "
         "C:\\BIG\\BIG.DAT. -> OK"},
    };
    for (const Case& k : cases) {
        Result r = Run(k.options, k.answers);
        EXPECT_EQ(r.status, k.status) << k.what << "\n" << r.err;
        EXPECT_EQ(r.Last().substr(0, k.last.size()), k.last) << k.what << "\n" << r.err;
        for (const std::string& line : r.lines) {
            EXPECT_EQ(line.rfind("vtlinstall: ", 0), 0u) << k.what << ": " << line;
        }
    }
}

// A rule that cannot be carried out stops the run with status 3, naming its line and what
// was missing; nothing is installed.
TEST_F(BatchReportTest, ARuleThatCannotBeCarriedOutStopsTheRun) {
    const std::string demo = DemoAnswers();
    const std::string file = Answers().string();
    struct Case {
        std::string first;  // the first rule, before the demo's (only it, for a box rule)
        std::string last;   // the last line of standard error
    };
    const std::vector<Case> cases = {
        {"dialog QXINSTALL set 999 \"C:\\ELSEWHERE\" click 1",
         "vtlinstall: " + file +
             ":1: dialog QXINSTALL: set 999 \"C:\\ELSEWHERE\": the window has no control 999; the "
             "run is stopped"},
        {"dialog QXINSTALL set 106 \"C:\\" + std::string(100, 'A') + "\" click 1",
         "vtlinstall: " + file + ":1: dialog QXINSTALL: set 106 \"C:\\" + std::string(100, 'A') +
             "\": the text has 103 characters; control 106 takes at most 98; the run is stopped"},
        {"dialog QXINSTALL set 100 \"x\"",
         "vtlinstall: " + file +
             ":1: dialog QXINSTALL: set 100 \"x\": control 100 is not an edit; "
             "the run is stopped"},
        {"dialog QXINSTALL check 1",
         "vtlinstall: " + file +
             ":1: dialog QXINSTALL: check 1: control 1 is not a check box or radio button; the "
             "run is stopped"},
        {"box \"Make sure\" Yes",
         "vtlinstall: " + file +
             ":1: box \"Make sure\" Yes: the box \"INFO 209: Make sure the floppy diskette "
             "marked \"Vantrel Notes Disk 1\" is in Drive A:\" has no Yes button (it has OK, "
             "Cancel); the run is stopped"},
    };
    for (const Case& k : cases) {
        fs::remove_all(C());
        fs::create_directories(C());
        Result r = Run(
            "--floppy " + Quote(SampleDiskettes()) + " --transcript " + Quote(root_ / "t.jsonl"),
            k.first + "\n" + (k.first.rfind("box", 0) == 0 ? "" : demo));
        EXPECT_EQ(r.status, 3) << k.first << "\n" << r.err;
        // The rule's own line is not counted as never matched.
        std::string last = r.Last();
        EXPECT_EQ(last.substr(0, k.last.size()), k.last) << r.err;
        EXPECT_EQ(last.find(":1 ("), std::string::npos) << last;
        EXPECT_FALSE(fs::exists(C() / "VNOTES" / "README.TXT")) << k.first;
        EXPECT_NE(Read(root_ / "t.jsonl").find("{\"event\":\"end\",\"status\":3}"),
                  std::string::npos);
    }
    // The transcript keeps the action that failed.
    Run("--floppy " + Quote(SampleDiskettes()) + " --transcript " + Quote(root_ / "t.jsonl"),
        cases[0].first + "\n" + demo);
    EXPECT_NE(Read(root_ / "t.jsonl").find("\"failed\":[\"set 999 \\\"C:\\\\ELSEWHERE\\\"\"]"),
              std::string::npos)
        << Read(root_ / "t.jsonl");
}

// Rules that never matched are a warning on the last line; with --strict-answers an error.
TEST_F(BatchReportTest, RulesThatNeverMatchedAreListed) {
    // The rule is added as the last line, so its number is the count of lines. This needs the
    // demo's file to end with a newline; otherwise the rule would be joined to the line before it.
    const std::string answers = DemoAnswers() + "box \"never shown\" OK\n";
    const int line = static_cast<int>(Lines(answers).size());
    const std::string rules =
        Answers().string() + ":" + std::to_string(line) + " (box \"never shown\" OK)";
    Result r = Run("--floppy " + Quote(SampleDiskettes()), answers);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.Last().find("; warning: rules that never matched: "), std::string::npos) << r.err;
    EXPECT_NE(r.Last().find(rules), std::string::npos) << r.err;

    // The second run must again be a first installation; on the drive just used the installer
    // would find the earlier one and show another box.
    fs::remove_all(C());
    fs::create_directories(C());
    // The answers are the same as before and only the option differs, so the change from status 0
    // to 3 comes from --strict-answers alone.
    r = Run("--floppy " + Quote(SampleDiskettes()) + " --strict-answers", answers);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.Last().find("; error (--strict-answers): rules that never matched: "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.Last().find(rules), std::string::npos) << r.err;
}

// A successful run names every box and answer and, last, the drives it installed on.
TEST_F(BatchReportTest, ASuccessNamesTheBoxesAndTheDrives) {
    Result r = RunSample();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.Has("vtlinstall: window INSTALLPROMPT -> set 200 \"JQR\", click 1")) << r.err;
    EXPECT_TRUE(r.Has("vtlinstall: window QXINSTALL -> click 1")) << r.err;
    EXPECT_TRUE(
        r.Has("vtlinstall: INFO 209: Make sure the floppy diskette marked \"Vantrel Notes "
              "Disk 1\" is in Drive A: -> OK"))
        << r.err;
    EXPECT_TRUE(
        r.Has("vtlinstall: INFO 302: Vantrel Notes is installed.  Start VNOTES.EXE in the "
              "program directory. -> OK"))
        << r.err;
    // Every rule of the demo's answers is used: no warning follows.
    EXPECT_EQ(r.Last(), "vtlinstall: installed 15 files on C: (" + C().string() + ")") << r.err;
}

// --quiet: nothing on success, only the last line on failure.
TEST_F(BatchReportTest, QuietKeepsOnlyTheLastLineOfAFailure) {
    Result r = RunSample("--quiet");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    r = Run("--quiet --cd 'C:\\'");
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.lines.size(), 1u) << r.err;
    EXPECT_EQ(r.Last().rfind("vtlinstall: failed after INFO 40: ", 0), 0u) << r.err;
}

// The log of the sample's installation: the start, the options, every box and answer, every
// file with its source diskette, kind and size, every WIN.INI change and the outcome.
TEST_F(BatchReportTest, TheLogTellsTheWholeRun) {
    const fs::path log = root_ / "install.log";
    Result r = RunSample("--log " + Quote(log));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = Lines(Read(log));
    ASSERT_FALSE(lines.empty());
    // Each line: the time of day, what, and the text.
    auto text = [&](const std::string& what) {
        std::vector<std::string> found;
        for (const std::string& line : lines) {
            EXPECT_EQ(line.size() > 9 && line[2] == ':' && line[5] == ':' && line[8] == ' ', true)
                << line;
            if (line.compare(9, what.size() + 2, what + ": ") == 0) {
                found.push_back(line.substr(9 + what.size() + 2));
            }
        }
        return found;
    };
    ASSERT_EQ(text("start").size(), 1u);
    EXPECT_NE(text("start")[0].find("vtlinstall --batch --drive C=" + C().string()),
              std::string::npos);
    EXPECT_EQ(text("mode"), std::vector<std::string>{"batch"});
    ASSERT_EQ(text("drives").size(), 1u);
    EXPECT_NE(text("drives")[0].find("C: " + C().string()), std::string::npos);
    EXPECT_NE(text("drives")[0].find("A: diskettes " + Disk(1).string() + ","), std::string::npos);
    std::vector<std::string> boxes = text("box");
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0],
              "\"Install Vantrel Notes\" INFO 209: Make sure the floppy diskette marked \"Vantrel "
              "Notes Disk 1\" is in Drive A: -> OK");
    EXPECT_EQ(text("wait"),
              (std::vector<std::string>{"window INSTALLPROMPT -> set 200 \"JQR\", click 1",
                                        "window QXINSTALL -> click 1"}));

    const fs::path source = fs::path(SAMPLE_SOURCE) / "vnotes";
    auto size = [&](const char* file) { return std::to_string(fs::file_size(source / file)); };
    const std::vector<std::string> files = text("file");
    const std::vector<std::string> expected = {
        "C:\\VNOTES\\README.TXT, " + size("program/README.TXT") +
            " bytes, plain file, from A:\\README.TXT on \"Vantrel Notes Disk 1\"",
        "C:\\VNOTES\\VNOTES.EXE, " + size("program/VNOTES.EXE") +
            " bytes, packed file, from A:\\VNOTES.PAK on \"Vantrel Notes Disk 1\"",
        "C:\\VNOTES\\DOCS\\LICENSE.TXT, " + size("docs/LICENSE.TXT") +
            " bytes, list archive, from A:\\DOCS.ARC on \"Vantrel Notes Disk 1\"",
        "C:\\VNOTES\\DOCS\\CHANGES.TXT, " + size("docs/CHANGES.TXT") +
            " bytes, list archive, from A:\\DOCS.ARC on \"Vantrel Notes Disk 1\"",
        "C:\\VNOTES\\DATA\\WORDS.TXT, " + size("data/WORDS.TXT") +
            " bytes, split file, from A:\\WORDS.S2 on \"Vantrel Notes Disk 2\"",
        "C:\\VNOTES\\HELP\\START.TXT, " + size("help/START.TXT") +
            " bytes, packed list archive, from A:\\HELP.PLA on \"Vantrel Notes Disk 2\"",
        "C:\\VNOTES\\HELP\\CARDS.TXT, " + size("help/CARDS.TXT") +
            " bytes, packed list archive, from A:\\HELP.PLA on \"Vantrel Notes Disk 2\"",
        "C:\\VNOTES\\HELP\\KEYS.TXT, " + size("help/KEYS.TXT") +
            " bytes, packed list archive, from A:\\HELP.PLA on \"Vantrel Notes Disk 2\"",
        "C:\\VNOTES\\EXAMPLES\\LETTER.TXT, " + size("examples/LETTER.TXT") +
            " bytes, plain file, from A:\\EXAMPLES\\*.TXT on \"Vantrel Notes Disk 2\"",
        "C:\\VNOTES\\EXAMPLES\\RECIPE.TXT, " + size("examples/RECIPE.TXT") +
            " bytes, plain file, from A:\\EXAMPLES\\*.TXT on \"Vantrel Notes Disk 2\"",
        "C:\\VNOTES\\EXAMPLES\\TODO.TXT, " + size("examples/TODO.TXT") +
            " bytes, plain file, from A:\\EXAMPLES\\*.TXT on \"Vantrel Notes Disk 2\"",
        "C:\\VNOTES\\DATA\\TEMPLATE.DAT, " + size("data/TEMPLATE.DAT") +
            " bytes, split packed file, from A:\\TEMPLATE.S1 on \"Vantrel Notes Disk 3\"",
        "C:\\VNOTES\\DATA\\CARDS.DAT, " + size("data/CARDS.DAT") +
            " bytes, list archive of packed files, from A:\\CARDS.PFA on \"Vantrel Notes Disk 3\"",
        "C:\\VNOTES\\DATA\\INDEX.DAT, " + size("data/INDEX.DAT") +
            " bytes, list archive of packed files, from A:\\CARDS.PFA on \"Vantrel Notes Disk 3\"",
        "C:\\VNOTES\\VNOTES.HLP, " + size("program/VNOTES.HLP") +
            " bytes, plain file, from A:\\VNOTES.HLP on \"Vantrel Notes Disk 3\"",
    };
    EXPECT_EQ(files, expected);
    EXPECT_EQ(text("win.ini"),
              (std::vector<std::string>{
                  "C:\\WINDOWS\\WIN.INI [Vantrel Notes] Initials=JQR (new)",
                  "C:\\WINDOWS\\WIN.INI [Vantrel Notes] ProgramDir=C:\\VNOTES (new)",
                  "C:\\WINDOWS\\WIN.INI [Vantrel Notes] DataDir=C:\\VNOTES\\DATA "
                  "(new)"}));
    ASSERT_EQ(text("outcome").size(), 1u);
    EXPECT_EQ(text("outcome")[0].rfind("installed 15 files on C: (" + C().string() + ")", 0), 0u)
        << text("outcome")[0];
    EXPECT_NE(text("outcome")[0].find("; exit status 0"), std::string::npos);
    EXPECT_EQ(lines.back().substr(9, 9), "outcome: ");
}

// A log that cannot be written: an error line, and status 1 though the job succeeded.
TEST_F(BatchReportTest, ALogThatCannotBeWrittenIsAnError) {
    const fs::path log = root_ / "no" / "such" / "install.log";
    Result r = RunSample("--quiet --log " + Quote(log));
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.lines.size(), 1u) << r.err;
    EXPECT_EQ(r.Last().rfind("vtlinstall: --log " + log.string() + ": cannot be written (", 0), 0u)
        << r.err;
    EXPECT_TRUE(fs::exists(C() / "VNOTES" / "VNOTES.EXE"));
}

// The sample installed twice in a row: the second run is a re-installation over the first.
TEST_F(BatchReportTest, TheSampleInstallsTwiceInARow) {
    Result first = RunSample();
    ASSERT_EQ(first.status, 0) << first.err;
    Result second = RunSample("--transcript " + Quote(root_ / "t.jsonl"));
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(second.Has(
        "vtlinstall: INFO 308: Warning: A previous installation of Vantrel Notes exists.  (The "
        "Vantrel Notes label was found in WIN.INI.)  A re-installation may cause existing files "
        "to be overwritten or deleted. -> OK"))
        << second.err;
    EXPECT_NE(Read(root_ / "t.jsonl").find("\"Previous installation found.\""), std::string::npos);
    EXPECT_EQ(second.Last(), "vtlinstall: installed 15 files on C: (" + C().string() + ")");
    EXPECT_EQ(first.Last().find("; warning: "), std::string::npos) << first.err;
    EXPECT_EQ(Read(C() / "VNOTES" / "VNOTES.EXE"),
              Read(fs::path(SAMPLE_SOURCE) / "vnotes" / "program" / "VNOTES.EXE"));
}

// A directory the host will not make: INFO 66, and the host's reason on standard error just
// before it.
TEST_F(BatchReportTest, ADirectoryThatCannotBeMadeNamesTheHostsReason) {
    fs::create_directories(C() / "WINDOWS");
    fs::create_directories(C() / "TEMP");
    const vt::testing::ReadOnlyMount mount{C(), {}, {}};
    std::optional<std::vector<std::string>> line = vt::testing::UnderReadOnlyMount(
        mount,
        {INSTALL_BINARY, "--batch", "--drive", "C=" + C().string(), "--floppy", SampleDiskettes(),
         "--answers", (fs::path(SAMPLE_SOURCE) / "demo-answers.txt").string()});
    if (!line) {
        GTEST_SKIP() << "this host cannot mount a directory read-only for a test";
    }
    int status = vt::testing::RunCommand(*line, root_ / "out.txt", root_ / "err.txt");
    std::vector<std::string> lines = Lines(Read(root_ / "err.txt"));
    EXPECT_EQ(status, 1) << Read(root_ / "err.txt");
    auto box = std::find(lines.begin(), lines.end(),
                         "vtlinstall: INFO 66: Could not make new directory C:\\VNOTES -> OK");
    ASSERT_NE(box, lines.end()) << Read(root_ / "err.txt");
    ASSERT_NE(box, lines.begin());
    EXPECT_EQ(*(box - 1),
              "vtlinstall: C:\\VNOTES: the directory cannot be made: Read-only file system");
    EXPECT_FALSE(fs::exists(C() / "VNOTES"));
}

// One diskette given for a product of three: said at the start, and the run ends at once, with
// exit status 3, when the second is asked for, naming it and what the drive holds.
TEST_F(BatchReportTest, MissingDiskettesAreSaidAtTheStartAndEndTheRunWhenAskedFor) {
    Result r = Run("--floppy " + Quote("A=" + (fs::path(SAMPLE_DISKETTES) / "disk1.img").string()),
                   DemoAnswers());
    EXPECT_EQ(r.status, 3) << r.err;
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines[0],
              "vtlinstall: the script names 3 diskettes and --floppy A= gives 1: missing 2 "
              "\"Vantrel Notes Disk 2\", 3 \"Vantrel Notes Disk 3\" (the run stops if it asks "
              "for one)");
    EXPECT_EQ(r.Last().rfind("vtlinstall: diskette 2 \"Vantrel Notes Disk 2\" is asked for in "
                             "drive A:, and --floppy A= has 1 diskette(s); drive A: holds "
                             "diskette 1 of the set, \"Vantrel Notes Disk 1\" (it holds the "
                             "script); the run is stopped",
                             0),
              0u)
        << r.err;
    // The box that asks for it is not answered again and again.
    EXPECT_EQ(r.err.find("INFO 210"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 5) << r.err;
}

// A diskette that is not the one asked for, where it shows (by its script) which one it is: the
// line the run gives up with names it.
TEST_F(BatchReportTest, AWrongDisketteThatShowsWhichItIsIsNamed) {
    const fs::path disks = SAMPLE_DISKETTES;
    Result r = Run("--set Initials=ABC --floppy " +
                   Quote("A=" + (disks / "disk1").string() + "," + (disks / "disk1").string() +
                         "," + (disks / "disk3").string()));
    EXPECT_EQ(r.status, 3) << r.err;
    const std::string end =
        " after it was shown 4 times in a row (answered Cancel); drive A: holds diskette 1 of "
        "the set, \"Vantrel Notes Disk 1\" (it holds the script)";
    EXPECT_EQ(r.Last().rfind("vtlinstall: the batch run gave up on the box \"INFO 210: ", 0), 0u)
        << r.err;
    EXPECT_EQ(r.Last().substr(r.Last().size() - std::min(r.Last().size(), end.size())), end)
        << r.err;
}

// A run that has all its diskettes says nothing of them.
TEST_F(BatchReportTest, AWholeSetIsNotMentioned) {
    Result r = RunSample();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("missing"), std::string::npos) << r.err;
}

// --describe prints what the sample's script asks for, by the names --set takes.
TEST_F(BatchReportTest, DescribeNamesWhatTheScriptAsksFor) {
    const std::string command = std::string("'") + INSTALL_BINARY + "' --describe --drive " +
                                Quote("C=" + C().string()) + " --floppy " +
                                Quote(SampleDiskettes()) + " >" + Quote(root_ / "out.txt") + " 2>" +
                                Quote(root_ / "err.txt");
    int rc = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 0) << Read(root_ / "err.txt");
    EXPECT_EQ(Read(root_ / "err.txt"), "");
    EXPECT_EQ(Read(root_ / "out.txt"),
              "product: Vantrel Notes (Installation of Vantrel Notes 1.1)\n"
              "directory ProgramDir (label Program): C:\\VNOTES\n"
              "directory DataDir (label Data): C:\\VNOTES\\DATA\n"
              "prompt Initials (format AAA): VTN\n"
              "  title: Your initials\n"
              "  question: Please type your initials, three letters.  Vantrel Notes puts them on "
              "every new card.\n"
              "optional directory Examples: C:\\VNOTES\\EXAMPLES (selected)\n"
              "diskette 1: Vantrel Notes Disk 1\n"
              "diskette 2: Vantrel Notes Disk 2\n"
              "diskette 3: Vantrel Notes Disk 3\n");
    EXPECT_FALSE(fs::exists(C() / "VNOTES"));
}

// Values by name: directories by their WIN.INI key or label, the prompt by its key, without
// regard to case; a name the script does not have is a bad option, naming those it has.
TEST_F(BatchReportTest, ValuesByNameAnswerTheScript) {
    fs::create_directories(root_ / "d");
    Result r = Run("--floppy " + Quote(SampleDiskettes()) +
                   " --set initials=ABC --set Data='D:\\NOTES' --set ProgramDir='D:\\VN'"
                   " --drive D=" +
                   Quote(root_ / "d") + " --strict-answers");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(root_ / "d" / "VN" / "VNOTES.EXE")) << r.err;
    EXPECT_TRUE(fs::exists(root_ / "d" / "NOTES" / "WORDS.TXT")) << r.err;
    const std::string winIni = Read(C() / "WINDOWS" / "WIN.INI");
    EXPECT_NE(winIni.find("Initials=ABC"), std::string::npos) << winIni;
    EXPECT_NE(winIni.find("DataDir=D:\\NOTES"), std::string::npos) << winIni;

    Result wrong =
        Run("--floppy " + Quote(SampleDiskettes()) + " --set Initials=ABC --set Colour=red");
    EXPECT_EQ(wrong.status, 2) << wrong.err;
    EXPECT_EQ(wrong.Last(),
              "vtlinstall: --set Colour: the script has no directory or prompt of that name (its "
              "names: ProgramDir, Program, DataDir, Data, Examples, Initials)");
    EXPECT_EQ(wrong.err.find("INFO"), std::string::npos) << wrong.err;
}

// The diskettes given in the wrong order: the installer cannot read its script, and the last
// line says which diskette of the list is in A: and which has the script.
TEST_F(BatchReportTest, AFirstDisketteWithoutTheScriptIsNamed) {
    const fs::path disks = SAMPLE_DISKETTES;
    Result r = Run("--floppy " +
                   Quote("A=" + (disks / "disk2.img").string() + "," + (disks / "disk1").string()));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.Last(),
              "vtlinstall: failed after INFO 40: Could not open input file A:\\install.inf for "
              "reading. -> OK; drive A: holds diskette 1 of its --floppy list (volume label "
              "VNOTES 2), which has no INSTALL.INF; diskette 2 of the list has it (give it "
              "first)");
    // No other diskette has it: nothing more is said.
    Result none = Run("--floppy " + Quote("A=" + (disks / "disk2.img").string() + "," +
                                          (disks / "disk3").string()));
    EXPECT_EQ(none.Last(),
              "vtlinstall: failed after INFO 40: Could not open input file A:\\install.inf for "
              "reading. -> OK");
}

// A destination the installer refuses, given by name: messages 56 and 58 in DOS's own words.
TEST_F(BatchReportTest, BadDestinationsAreSaidInTheInstallersWords) {
    struct Case {
        const char* path;
        const char* line;
    };
    for (const Case& c :
         {Case{"1:\\VNOTES", "vtlinstall: INFO 56: Invalid drive specification - 1: -> OK"},
          Case{"C:\\DIR.EXT",
               "vtlinstall: INFO 58: Invalid character in path specification - DIR.EXT. -> OK"}}) {
        Result r = Run("--floppy " + Quote(SampleDiskettes()) + " --set Initials=ABC --set " +
                       Quote(std::string("Program=") + c.path));
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(r.Has(c.line)) << r.err;
        EXPECT_FALSE(fs::exists(C() / "VNOTES"));
    }
}

}  // namespace
