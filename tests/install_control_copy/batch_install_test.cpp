// Whole installations by the install program in batch mode: diskettes made at test time in a
// diskette drive A:, drive C: as the destination, read back from the installed tree, WIN.INI,
// the transcript and the exit status.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Fills a string with repeatable pseudo-random bytes, so a test can build the expected contents
// again from size and seed. The unsigned arithmetic wraps at 32 bits by definition. The top byte
// is taken because the low bits of such a generator repeat after short periods. Seed 1 steps to
// 0x41C67EA6 and gives 0x41 as the first byte. A size of 0 gives an empty string.
std::string Bytes(std::size_t size, uint32_t seed) {
    std::string s(size, '\0');
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

// Gives each test its own directory tree, in which C stands for the destination drive and d1 to d3
// for the diskettes. A test first writes the diskettes and the script, then calls Run, which
// starts the program as a separate process. Only after that do Boxes and Read have results to
// return.
class BatchInstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id separates test processes running at the same time, and the counter
        // separates the tests within one process.
        static std::atomic<int> counter{0};
        root_ = fs::path(::testing::TempDir()) /
                ("vt_copy_batch_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // A tree left by an earlier process with the same id would put old files on drive C, and
        // these would change which questions the program asks.
        fs::remove_all(root_);
        for (const char* d : {"C", "d1", "d2", "d3"}) {
            fs::create_directories(root_ / d);
        }
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a failed cleanup cannot fail a test
        // that has passed.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    void Write(const fs::path& relative, const std::string& bytes) {
        fs::create_directories((root_ / relative).parent_path());
        // The temporary stream is closed at the end of the statement, so the bytes are written out
        // before a later Run starts the program.
        std::ofstream(root_ / relative, std::ios::binary) << bytes;
    }
    // A missing file and an empty file both give an empty string. Where the difference matters,
    // the caller must also ask Exists.
    std::string Read(const fs::path& relative) {
        std::ifstream in(root_ / relative, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Exists(const fs::path& relative) { return fs::exists(root_ / relative); }

    // The script on the first diskette.
    void WriteScript(const std::string& directories, const std::string& files) {
        // The texts passed in are whole lines that end with a newline. In a file line the first
        // number picks the diskette and the second the directory, both counted from 0, so (1, 0,
        // ...) reads from Vantrel Disk 2, which is d2. With DIR2DIR the first number is a source
        // directory instead.
        Write("d1/INSTALL.INF",
              "[application]\n"
              "(\"Vantrel\", \"Vantrel\", \"\", \"Vantrel 1.1 Installation\", \"F1\", \"F2\", "
              "\"Press Install.\", \"\", NONE)\n\n[directory]\n" +
                  directories +
                  "\n[diskette]\n(\"Vantrel Disk 1\")\n(\"Vantrel Disk 2\")\n(\"Vantrel Disk "
                  "3\")\n\n[file]\n" +
                  files);
    }

    // Runs the program through the shell and returns its exit status, or -1 if the shell did not
    // exit normally. No test expects -1, so such an end fails the comparison.
    int Run(const std::string& answers = "", const std::string& extra = "") {
        // The single quotes keep paths with spaces together, so the paths themselves must not
        // contain a single quote. The order of the directories after A= is the order of the
        // diskettes.
        std::string command = std::string("'") + INSTALL_BINARY +
                              "' --batch --floppy 'A=" + (root_ / "d1").string() + "," +
                              (root_ / "d2").string() + "," + (root_ / "d3").string() +
                              "' --drive 'C=" + (root_ / "C").string() + "' --transcript '" +
                              (root_ / "transcript.jsonl").string() + "' ";
        if (!answers.empty()) {
            Write("answers.txt", answers);
            command += "--answers '" + (root_ / "answers.txt").string() + "' ";
        }
        // The extra text goes in unquoted, so it can carry an option together with its value, such
        // as --free C=100000.
        command += extra + " >'" + (root_ / "out.txt").string() + "' 2>&1";
        int rc = std::system(command.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    // The texts of the boxes in the transcript, in order (JSON escapes of \ and " undone).
    std::vector<std::string> Boxes() {
        // Picks the texts out by searching each line as a string, without a JSON parser. This
        // relies on one event per line and on no spaces around the colons.
        std::vector<std::string> texts;
        std::ifstream in(root_ / "transcript.jsonl");
        for (std::string line; std::getline(in, line);) {
            const std::string key = "\"text\":\"";
            std::size_t at = line.find(key);
            if (line.find("\"event\":\"box\"") == std::string::npos || at == std::string::npos) {
                continue;
            }
            std::string text;
            // Stops at the first quote that no backslash precedes. A backslash is dropped and the
            // next character is taken as it is, so C:\\APP becomes C:\APP. An escape such as \n
            // would come out as a plain n.
            for (std::size_t i = at + key.size(); i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    ++i;
                }
                text += line[i];
            }
            texts.push_back(text);
        }
        return texts;
    }
    std::string Transcript() { return Read("transcript.jsonl"); }

    // The transcript, the answers and the captured output also lie below this directory, so
    // removing it clears a whole run.
    fs::path root_;
};

// Directory 0 is Prog and directory 1 is Data, which lies inside it. The third field is the key
// written to WIN.INI. Only Data has SAVE and a proposed save directory.
const char kTwoDirectories[] =
    "(\"Prog\", \"&Program:\", \"ProgDir\", \"C:\\VANTREL\", \"Copying program files...\", \"\", "
    "10, 10, 0, 0, SAVE_STICK)\n"
    "(\"Data\", \"&Data:\", \"DataDir\", \"C:\\VANTREL\\DATA\", \"Copying data...\", "
    "\"C:\\SAVED\", 0, 0, 0, 0, SAVE SAVE_STICK)\n";

// Ends before the INFO number, so the tests append the 209 themselves.
const std::string kDisk1 = "Make sure the floppy diskette marked \"Vantrel Disk 1\" is in Drive A:";
// Takes the label numbers, which start at 1. A script line for diskette 1 that follows one for
// diskette 0 therefore gives Change(1, 2).
std::string Change(int from, int to) {
    return "Remove the diskette labeled \"Vantrel Disk " + std::to_string(from) +
           "\" from Drive A: and insert the diskette labeled \"Vantrel Disk " + std::to_string(to) +
           "\".  Select OK when ready.   (INFO 211)";
}
const char kCompleted[] = "Installation completed successfully.   (INFO 302)";

TEST_F(BatchInstallTest, PlainFilesFromThreeDiskettesInstallByteForByte) {
    // One file is empty and the sizes 70001 and 4097 are odd, so a copy that skips empty files or
    // rounds up to a block would be noticed.
    const std::map<std::string, std::string> files = {
        {"d1/VANTREL.EXE", Bytes(200000, 1)}, {"d1/HELP/A.HLP", Bytes(5000, 2)},
        {"d1/HELP/B.HLP", Bytes(0, 3)},       {"d2/DATA/SAMPLE.PIM", Bytes(70001, 4)},
        {"d3/README.TXT", "Read me\r\n"},     {"d2/LAST.DAT", Bytes(4097, 5)},
    };
    for (const auto& [path, bytes] : files) {
        Write(path, bytes);
    }
    // The order of these lines sets the order of the boxes. The diskettes are 0, 0, 1, 2 and 1,
    // which gives the changes 1 to 2, 2 to 3 and 3 to 2. The last line copies from the installed
    // program directory, so it asks for no return to the first diskette.
    WriteScript(kTwoDirectories,
                "(0, 0, \"VANTREL.EXE\", \"VANTREL.EXE\", NONE)\n"
                "(0, 0, \"HELP\\*.HLP\", \"HELP\\\", NONE)\n"
                "(1, 1, \"\\DATA\\SAMPLE.PIM\", \"SAMPLE.PIM\", NONE)\n"
                "(2, 0, \"README.TXT\", \"DOC\\README.TXT\", NONE)\n"
                "(1, 1, \"LAST.DAT\", \"LAST.DAT\", NONE)\n"
                "(0, 1, \"HELP\\*.HLP\", \"HELPCOPY\\\", DIR2DIR)\n");
    EXPECT_EQ(Run(), 0) << Transcript();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{kDisk1 + "   (INFO 209)", Change(1, 2),
                                                 Change(2, 3), Change(3, 2), kCompleted}));
    EXPECT_EQ(Read("C/VANTREL/VANTREL.EXE"), files.at("d1/VANTREL.EXE"));
    EXPECT_EQ(Read("C/VANTREL/HELP/A.HLP"), files.at("d1/HELP/A.HLP"));
    // Read alone could not tell the empty file from a missing one.
    EXPECT_TRUE(Exists("C/VANTREL/HELP/B.HLP"));
    EXPECT_EQ(Read("C/VANTREL/HELP/B.HLP"), "");
    EXPECT_EQ(Read("C/VANTREL/DATA/SAMPLE.PIM"), files.at("d2/DATA/SAMPLE.PIM"));
    EXPECT_EQ(Read("C/VANTREL/DOC/README.TXT"), "Read me\r\n");
    EXPECT_EQ(Read("C/VANTREL/DATA/LAST.DAT"), files.at("d2/LAST.DAT"));
    EXPECT_EQ(Read("C/VANTREL/DATA/HELPCOPY/A.HLP"), files.at("d1/HELP/A.HLP"));
    EXPECT_TRUE(Exists("C/VANTREL/DATA/HELPCOPY/B.HLP"));
    // Compares the whole file, so an extra line, another key order or a bare line feed also fails.
    EXPECT_EQ(Read("C/WINDOWS/WIN.INI"),
              "[Vantrel]\r\nProgDir=C:\\VANTREL\r\nDataDir=C:\\VANTREL\\DATA\r\n");
    EXPECT_NE(Transcript().find("{\"event\":\"end\",\"status\":0}"), std::string::npos);
}

TEST_F(BatchInstallTest, AFullDiskEndsWithError44AndLeavesNoPartialFileNorWinIni) {
    Write("d1/SMALL.DAT", Bytes(1000, 1));
    Write("d1/BIG.DAT", Bytes(300000, 2));
    WriteScript(kTwoDirectories,
                "(0, 0, \"SMALL.DAT\", \"SMALL.DAT\", NONE)\n"
                "(0, 0, \"BIG.DAT\", \"BIG.DAT\", NONE)\n");
    // With 100000 bytes free, the 1000 bytes of SMALL.DAT fit and the 300000 of BIG.DAT do not, so
    // the failure comes in the second file.
    EXPECT_EQ(Run("", "--free C=100000"), 1) << Transcript();
    EXPECT_EQ(Boxes(),
              (std::vector<std::string>{
                  kDisk1 + "   (INFO 209)",
                  "Insufficient disk space: Could not write to file C:\\VANTREL\\BIG.DAT.   (INFO "
                  "44)"}));
    // A file completed before the failure stays; only the one being written is removed.
    EXPECT_EQ(Read("C/VANTREL/SMALL.DAT"), Bytes(1000, 1));
    EXPECT_FALSE(Exists("C/VANTREL/BIG.DAT"));
    // Holds both for a missing WIN.INI and for one without this section.
    EXPECT_EQ(Read("C/WINDOWS/WIN.INI").find("Vantrel"), std::string::npos);
}

TEST_F(BatchInstallTest, DataNotFoundIsAskedUntilTheDriverCancels) {
    // The file is on the second diskette while the script looks for it on the first, so repeating
    // the search can never succeed.
    Write("d2/ONLYHERE.DAT", "x");
    WriteScript(kTwoDirectories, "(0, 0, \"ONLYHERE.DAT\", \"ONLYHERE.DAT\", NONE)\n");
    EXPECT_EQ(Run(), 3);  // the driver gave up on the box that kept coming back
    const std::string notFound =
        "Data not found on this diskette.  Please verify that the diskette in Drive A: is labeled "
        "\"Vantrel Disk 1\".   (INFO 210)";
    // The same box a fourth time in a row is answered Cancel.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{kDisk1 + "   (INFO 209)", notFound, notFound,
                                                 notFound, notFound}));
    EXPECT_FALSE(Exists("C/VANTREL/ONLYHERE.DAT"));
}

TEST_F(BatchInstallTest, CancelAtADisketteEndsWithoutInstalling) {
    Write("d1/A.DAT", "a");
    Write("d2/B.DAT", "b");
    WriteScript(kTwoDirectories,
                "(0, 0, \"A.DAT\", \"A.DAT\", NONE)\n(1, 0, \"B.DAT\", \"B.DAT\", NONE)\n");
    // The rule matches part of a box's text. It hits the request to change diskettes but not the
    // first box, which begins with "Make sure", so A.DAT is copied before the cancel.
    EXPECT_EQ(Run("box \"Remove the diskette\" Cancel\n"), 1);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{kDisk1 + "   (INFO 209)", Change(1, 2)}));
    EXPECT_EQ(Read("C/VANTREL/A.DAT"), "a");
    EXPECT_FALSE(Exists("C/VANTREL/B.DAT"));
    EXPECT_EQ(Read("C/WINDOWS/WIN.INI").find("Vantrel"), std::string::npos);
}

TEST_F(BatchInstallTest, SavedFilesGoToTheSaveDirectoryAndItselfIsRefused) {
    // A file already in the Data directory is what brings up the question about saving.
    Write("C/VANTREL/DATA/OLD.PIM", "old data");
    Write("d1/NEW.PIM", "new data");
    WriteScript(kTwoDirectories, "(0, 1, \"NEW.PIM\", \"NEW.PIM\", NONE)\n");
    // The once rule is used up by the first save dialog and names a directory inside the one being
    // saved. After the refusal the dialog comes again, and the second rule answers it with
    // C:\KEEP\.
    EXPECT_EQ(Run("box \"should these files be saved\" Yes\n"
                  "once dialog INSTALLSAVEDIR set 210 \"C:\\VANTREL\\DATA\\OLD\" click 1\n"
                  "dialog INSTALLSAVEDIR set 210 \"C:\\KEEP\\\" click 1\n"),
              0)
        << Transcript();
    // Both questions about saving come before the first diskette box, so the old files are dealt
    // with before copying begins.
    EXPECT_EQ(Boxes(),
              (std::vector<std::string>{
                  "Files already exist in C:\\VANTREL\\DATA and will be deleted.  Should these "
                  "files be saved to another directory?   (INFO 402)",
                  "The files of C:\\VANTREL\\DATA cannot be saved to C:\\VANTREL\\DATA\\OLD, which "
                  "is that directory or lies inside it.  Please choose another directory.   (INFO "
                  "406)",
                  kDisk1 + "   (INFO 209)", kCompleted}));
    EXPECT_EQ(Read("C/KEEP/OLD.PIM"), "old data");
    EXPECT_FALSE(Exists("C/VANTREL/DATA/OLD.PIM"));
    // The refused directory must not have been created on the way.
    EXPECT_FALSE(Exists("C/VANTREL/DATA/OLD"));
    EXPECT_EQ(Read("C/VANTREL/DATA/NEW.PIM"), "new data");
}

TEST_F(BatchInstallTest, AFailedCheckReturnsToEditing) {
    Write("d1/A.DAT", "a");
    WriteScript(kTwoDirectories, "(0, 0, \"A.DAT\", \"A.DAT\", NONE)\n");
    // The first wait presses Install; the path is refused; the second wait presses Cancel.
    EXPECT_EQ(Run("once dialog QXINSTALL set 107 \"C:\\VANTREL\\DATAFILES1\" click 1\n"), 1);
    // DATAFILES1 has ten characters, two more than the eight that a DOS name allows before its
    // extension.
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"Directory name DATAFILES1 is too long.   (INFO 59)"});
    // The path is checked before directories are made, so neither the refusal nor the later cancel
    // leaves anything behind.
    EXPECT_FALSE(Exists("C/VANTREL"));
    const std::string t = Transcript();
    // The first and last positions differ only if the window occurs at least twice in the
    // transcript. If it never occurred, both would be npos and the check would fail too.
    EXPECT_NE(t.rfind("\"window\":\"QXINSTALL\""), t.find("\"window\":\"QXINSTALL\""));
}

TEST_F(BatchInstallTest, DirectoryToDirectoryFromAMissingDirectoryEndsWithAMessage) {
    // The script defines only directories 0 and 1. The expected list has no diskette box, so the
    // bad number is found before a diskette is asked for.
    WriteScript(kTwoDirectories, "(3, 1, \"*.*\", \"\", DIR2DIR)\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "The information file copies *.* from directory number 3, which it "
                           "does not define.  The installation ends.   (INFO 408)"});
}

// One row of the rule table. Paths in existing start below C/VANTREL, while those in present and
// absent start below C/, so the same file is OLD.TXT in one and VANTREL/OLD.TXT in the others.
struct RuleRun {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    const char* options;                // of the program directory C:\VANTREL
    std::vector<const char*> existing;  // below C/VANTREL before the run
    const char* answers;
    int status;
    std::vector<int> infos;            // the INFO numbers of the boxes, in order
    std::vector<const char*> present;  // below C/ afterwards
    std::vector<const char*> absent;
};

class BatchRuleTest : public BatchInstallTest, public ::testing::WithParamInterface<RuleRun> {};

TEST_P(BatchRuleTest, TheRuleAndItsAnswersDecide) {
    const RuleRun& c = GetParam();
    Write("d1/NEW.EXE", "new program");
    Write("d1/S.TXT", "new sub file");
    // One file goes into the directory itself and one into SUB, so a row can try the plain options
    // and those ending in _SUB separately.
    WriteScript(
        "(\"Prog\", \"&Program:\", \"\", \"C:\\VANTREL\", \"Copying...\", "
        "\"C:\\SAVED\", 0, 0, 0, 0, " +
            std::string(c.options) + ")\n",
        "(0, 0, \"NEW.EXE\", \"NEW.EXE\", NONE)\n(0, 0, \"S.TXT\", \"SUB\\S.TXT\", "
        "NONE)\n");
    for (const char* f : c.existing) {
        // The contents differ from those on the diskette, so a file that was not replaced shows up
        // in the comparison at the end.
        Write(std::string("C/VANTREL/") + f, "old");
    }
    EXPECT_EQ(Run(c.answers), c.status) << Transcript();
    std::vector<int> infos;
    for (const auto& text : Boxes()) {
        // The offset 6 is the length of "(INFO ", and stoi stops at the closing bracket, so "(INFO
        // 404)" gives 404. A box without a number is recorded as -1 and still counts in the
        // comparison.
        std::size_t at = text.rfind("(INFO ");
        infos.push_back(at == std::string::npos ? -1 : std::stoi(text.substr(at + 6)));
    }
    EXPECT_EQ(infos, c.infos) << Transcript();
    for (const char* f : c.present) {
        EXPECT_TRUE(Exists(std::string("C/") + f)) << f;
    }
    for (const char* f : c.absent) {
        EXPECT_FALSE(Exists(std::string("C/") + f)) << f;
    }
    // Runs that are refused or cancelled copy nothing, so the new contents are compared only after
    // a success.
    if (c.status == 0) {
        EXPECT_EQ(Read("C/VANTREL/NEW.EXE"), "new program");
        EXPECT_EQ(Read("C/VANTREL/SUB/S.TXT"), "new sub file");
    }
}

// Each of these three texts gives one answer to both kinds of question, so a row can use it
// whichever of them its options bring up.
const char kYes[] = "box \"Is this OK\" Yes\nbox \"be saved to another\" Yes\n";
// No has two effects: it ends the run at an "Is this OK" question, but at the question about
// saving it goes on and deletes the files unsaved, as SaveNo shows.
const char kNo[] = "box \"Is this OK\" No\nbox \"be saved to another\" No\n";
const char kCancel[] = "box \"Is this OK\" Cancel\nbox \"be saved to another\" Cancel\n";

// The plain options govern files in the directory and the _SUB ones files in its subdirectories.
// OVERWRITE alone therefore still refuses a filled SUB with 401. SAVE asks 402 even without
// VERIFY, but SAVE_SUB asks only with VERIFY_SUB; without it the old files are deleted and SAVED
// is never made. Rows that end with status 1 show no 209, so they stop before the first diskette.
INSTANTIATE_TEST_SUITE_P(
    Rules, BatchRuleTest,
    ::testing::Values(
        RuleRun{"ReqEmpty", "REQ_EMPTY", {"OLD.TXT"}, "", 1, {400}, {"VANTREL/OLD.TXT"}, {}},
        RuleRun{"OverwriteVerifyYes",
                "OVERWRITE VERIFY",
                {"NEW.EXE"},
                kYes,
                0,
                {404, 209, 302},
                {},
                {}},
        RuleRun{"OverwriteVerifyNo", "OVERWRITE VERIFY", {"NEW.EXE"}, kNo, 1, {404}, {}, {}},
        RuleRun{"OverwriteWithoutVerify",
                "OVERWRITE",
                {"NEW.EXE", "OLD.TXT"},
                "",
                0,
                {209, 302},
                {"VANTREL/OLD.TXT"},
                {}},
        RuleRun{"DeleteWithoutVerify",
                "DELETE",
                {"OLD.TXT"},
                "",
                0,
                {209, 302},
                {},
                {"VANTREL/OLD.TXT"}},
        RuleRun{"DeleteVerifyCancel",
                "DELETE VERIFY",
                {"OLD.TXT"},
                kCancel,
                1,
                {403},
                {"VANTREL/OLD.TXT"},
                {}},
        RuleRun{"SaveNo",
                "SAVE",
                {"OLD.TXT"},
                kNo,
                0,
                {402, 209, 302},
                {},
                {"VANTREL/OLD.TXT", "SAVED"}},
        RuleRun{"SaveYes",
                "SAVE",
                {"OLD.TXT"},
                kYes,
                0,
                {402, 209, 302},
                {"SAVED/OLD.TXT"},
                {"VANTREL/OLD.TXT"}},
        RuleRun{"NewOnly",
                "NEW_ONLY OVERWRITE_SUB",
                {"OLD.TXT", "SUB/S.TXT"},
                "",
                0,
                {209, 302},
                {"VANTREL/OLD.TXT"},
                {}},
        RuleRun{"ReqEmptySub", "OVERWRITE", {"SUB/X.TXT"}, "", 1, {401}, {"VANTREL/SUB/X.TXT"}, {}},
        RuleRun{"OverwriteSubVerifyYes",
                "OVERWRITE_SUB VERIFY_SUB",
                {"SUB/S.TXT"},
                kYes,
                0,
                {404, 209, 302},
                {},
                {}},
        RuleRun{"DeleteSubVerifyYes",
                "DELETE_SUB VERIFY_SUB",
                {"SUB/X.TXT"},
                kYes,
                0,
                {403, 209, 302},
                {},
                {"VANTREL/SUB/X.TXT"}},
        RuleRun{"DeleteSubWithoutVerify",
                "DELETE_SUB",
                {"SUB/X.TXT"},
                "",
                0,
                {209, 302},
                {},
                {"VANTREL/SUB/X.TXT"}},
        RuleRun{"SaveSubVerifyYes",
                "SAVE_SUB VERIFY_SUB",
                {"SUB/X.TXT"},
                kYes,
                0,
                {402, 209, 302},
                {"SAVED/SUB/X.TXT"},
                {"VANTREL/SUB/X.TXT"}},
        RuleRun{"SaveSubWithoutVerify",
                "SAVE_SUB",
                {"SUB/X.TXT"},
                "",
                0,
                {209, 302},
                {},
                {"VANTREL/SUB/X.TXT", "SAVED"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
