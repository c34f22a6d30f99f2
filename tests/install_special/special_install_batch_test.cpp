// The install program in batch mode installing every kind of special file from three diskettes
// that instpack builds at test time.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/install_special/sample_files.h"

namespace {

namespace fs = std::filesystem;

// Single quotes make the shell take the path as one word with spaces, backslashes and dollar signs
// left literal. The path text itself goes in unchanged.
std::string Quote(const fs::path& p) {
    std::string quoted(1, '\'');
    quoted += p.string();
    quoted += '\'';
    return quoted;
}

// Each test fills src and the diskette directories with Write and Instpack, puts INSTALL.INF on
// d1, calls RunInstall, and then checks the exit code, the boxes and the files under C. Boxes
// reads the transcript of a finished run, so it has to come after the installer. The bundled
// sample test brings its own diskettes and builds its own command line.
class SpecialInstallBatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id separates test programs running at the same time, and the counter
        // separates tests within one process. Process ids get reused, so a directory left by an
        // earlier run is removed before the new one is made.
        static std::atomic<int> counter{0};
        root_ = fs::path(::testing::TempDir()) / ("vt_special_batch_" + std::to_string(::getpid()) +
                                                  "_" + std::to_string(counter++));
        fs::remove_all(root_);
        for (const char* d : {"C", "d1", "d2", "d3", "src"}) {
            fs::create_directories(root_ / d);
        }
    }
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path Src(const std::string& name) const { return root_ / "src" / name; }

    // The stream is a temporary that closes at the end of its statement, so the bytes are in the
    // file before a child process opens it. Empty bytes still create the file, which EMPTY.DAT
    // relies on.
    void Write(const fs::path& p, const std::string& bytes) const {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // A missing file reads as an empty string, so comparing with "" does not show that the file
    // exists; tests that care also check the tree or call fs::exists.
    std::string Read(const fs::path& p) const {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Callers quote the paths in args themselves. A failed ASSERT_EQ leaves just this helper: the
    // test is marked failed but carries on with its next statement.
    void Instpack(const std::string& args) const {
        const std::string command = std::string("'") + INSTPACK_BINARY + "' " + args;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Returns the installer's exit code, or -1 if it did not exit normally, for example when a
    // signal ended it. The three diskettes form a single quoted argument, A=d1,d2,d3, in the order
    // the script numbers them from 0. Both output streams go to out.txt so that a failing
    // assertion can print them.
    int RunInstall() const {
        const std::string command =
            std::string("'") + INSTALL_BINARY + "' --batch --floppy 'A=" + (root_ / "d1").string() +
            "," + (root_ / "d2").string() + "," + (root_ / "d3").string() +
            "' --drive 'C=" + (root_ / "C").string() + "' --transcript " +
            Quote(root_ / "transcript.jsonl") + " >" + Quote(root_ / "out.txt") + " 2>&1";
        const int rc = std::system(command.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    std::vector<std::string> Boxes() const {
        return install::testing::TranscriptBoxTexts(root_ / "transcript.jsonl");
    }

    // Lists directories as well as files, relative to base and with forward slashes, so an
    // unexpected empty directory also shows up. Directory iteration has no fixed order, hence the
    // sort before comparing.
    std::vector<std::string> TreeOf(const fs::path& base) const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(base)) {
            out.push_back(fs::relative(e.path(), base).generic_string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path root_;
};

// The same n and seed give the same bytes, so tests need no stored data files. Every third byte is
// the top byte of a wrapping 32-bit generator; the others come from a 13-character text indexed by
// i % 13. Positions 1 and 2 are 'a' and 'n', position 3 is generated, position 4 is 'r'. The
// result mixes repetitive text with irregular bytes, including ones that are not printable.
std::string Pattern(std::size_t n, unsigned seed) {
    std::string s;
    unsigned x = seed;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s.push_back(i % 3 == 0 ? static_cast<char>(x >> 24) : "Vantrel data "[i % 13]);
    }
    return s;
}

// Tests append a [file] section whose entries start with a diskette index and a directory index,
// both counted from 0. For example, (1, 1, "BIG.S1", "BIG.DAT", SPECIAL) reads from Sample Disk 2
// and writes to C:\SAMPLE\DATA.
const char kScriptHead[] =
    "[application]\n"
    "(\"Sample\", \"Sample\", \"\", \"Installation of Sample\", \"f1\", \"f2\",\n"
    "  \"Press Install to start.\", \"\", NONE)\n"
    "\n"
    "[directory]\n"
    "(\"Program\", \"&Program:\", \"ProgDir\", \"C:\\SAMPLE\", \"Copying program files...\", "
    "\"\",\n"
    "  1000, 1000, 0, 0, OVERWRITE)\n"
    "(\"Data\", \"&Data:\", \"DataDir\", \"C:\\SAMPLE\\DATA\", \"Copying data files...\", \"\",\n"
    "  1000, 1000, 0, 0, OVERWRITE)\n"
    "\n"
    "[diskette]\n"
    "(\"Sample Disk 1\")\n"
    "(\"Sample Disk 2\")\n"
    "(\"Sample Disk 3\")\n"
    "\n";

TEST_F(SpecialInstallBatchTest, EveryKindOfSpecialFileInstallsFromThreeDiskettes) {
    const std::string readme = "Read me first.\r\n";
    // Each patterned file has its own seed, so content that ends up under the wrong name fails the
    // comparison.
    const std::string program = Pattern(30000, 1);
    const std::string big = Pattern(70000, 2);
    const std::string packedBig = Pattern(50000, 3);
    const std::string help = Pattern(9000, 4);
    const std::string index = "Contents\r\n";
    const std::string cards = Pattern(12000, 5);
    Write(Src("README.TXT"), readme);
    Write(Src("PROGRAM.EXE"), program);
    Write(Src("BIG.DAT"), big);
    Write(Src("PACKED.DAT"), packedBig);
    Write(Src("SAMPLE.HLP"), help);
    Write(Src("INDEX.TXT"), index);
    Write(Src("CARDS.DAT"), cards);
    Write(Src("EMPTY.DAT"), "");
    Write(root_ / "d1" / "README.TXT", readme);
    Write(root_ / "d2" / "NOTE.TXT", "between segments");
    Instpack("--archive 1 " + Quote(root_ / "d1" / "DOCS.ARC") + " " + Quote(Src("README.TXT")) +
             " " + Quote(Src("INDEX.TXT")) + " " + Quote(Src("EMPTY.DAT")));
    Instpack("--pack " + Quote(Src("PROGRAM.EXE")) + " " + Quote(root_ / "d1" / "PROGRAM.PAK"));
    // 70000 bytes at 30000 per segment need three segments. The first lies on diskette 1 and the
    // other two on diskette 2, so joining them has to survive a diskette change.
    Instpack("--split 16 30000 " + Quote(Src("BIG.DAT")) + " " + Quote(root_ / "d1" / "BIG.S0") +
             " " + Quote(root_ / "d2" / "BIG.S1") + " " + Quote(root_ / "d2" / "BIG.S2"));
    Instpack("--split 19 30000 " + Quote(Src("PACKED.DAT")) + " " +
             Quote(root_ / "d2" / "PACKED.S0") + " " + Quote(root_ / "d3" / "PACKED.S1"));
    Instpack("--archive 3 " + Quote(root_ / "d2" / "HELP.PLA") + " " + Quote(Src("SAMPLE.HLP")) +
             " " + Quote(Src("INDEX.TXT")));
    Instpack("--archive 4 " + Quote(root_ / "d3" / "DATA.PFA") + " " + Quote(Src("CARDS.DAT")) +
             " " + Quote(Src("EMPTY.DAT")));
    // The entry order matters. NOTE.TXT is copied between BIG.S0 and BIG.S1, and the HELP.PLA
    // archive is unpacked between PACKED.S0 and PACKED.S1, so an unfinished split file must
    // tolerate other work in between. PACKED.S0 comes after BIG.S2, when the first split file is
    // complete.
    Write(root_ / "d1" / "INSTALL.INF", std::string(kScriptHead) +
                                            "[file]\n"
                                            "(0, 0, \"README.TXT\", \"README.TXT\", NONE)\n"
                                            "(0, 0, \"DOCS.ARC\", \"DOCS\\DOCS.ARC\", SPECIAL)\n"
                                            "(0, 0, \"PROGRAM.PAK\", \"PROGRAM.EXE\", SPECIAL)\n"
                                            "(0, 1, \"BIG.S0\", \"BIG.DAT\", SPECIAL)\n"
                                            "(1, 0, \"NOTE.TXT\", \"NOTE.TXT\", NONE)\n"
                                            "(1, 1, \"BIG.S1\", \"BIG.DAT\", SPECIAL)\n"
                                            "(1, 1, \"BIG.S2\", \"BIG.DAT\", SPECIAL)\n"
                                            "(1, 1, \"PACKED.S0\", \"PACKED.DAT\", SPECIAL)\n"
                                            "(1, 0, \"HELP.PLA\", \"HELP\\HELP.LST\", SPECIAL)\n"
                                            "(2, 1, \"PACKED.S1\", \"PACKED.DAT\", SPECIAL)\n"
                                            "(2, 1, \"DATA.PFA\", \"DATA.PFA\", SPECIAL)\n");
    // The installer takes install.inf from its working directory, the first diskette.
    ASSERT_EQ(RunInstall(), 0) << Read(root_ / "out.txt") << Read(root_ / "transcript.jsonl");
    const std::vector<std::string> boxes = Boxes();
    // A clean run shows exactly four boxes: the INFO 209 one, a request for each of diskettes 2
    // and 3, and the success message. Diskette 1 is already in the drive, so no box asks for it.
    ASSERT_EQ(boxes.size(), 4u) << Read(root_ / "transcript.jsonl");
    EXPECT_NE(boxes[0].find("(INFO 209)"), std::string::npos);
    EXPECT_NE(boxes[1].find("Sample Disk 2"), std::string::npos);
    EXPECT_NE(boxes[2].find("Sample Disk 3"), std::string::npos);
    EXPECT_NE(boxes[3].find("Installation completed successfully."), std::string::npos);

    const fs::path app = root_ / "C" / "SAMPLE";
    // The whole tree is compared, so a leftover archive or segment would fail here. An archive's
    // destination supplies just the directory: DOCS\DOCS.ARC puts its members in DOCS, and no
    // DOCS.ARC appears.
    EXPECT_EQ(TreeOf(app),
              (std::vector<std::string>{
                  "DATA", "DATA/BIG.DAT", "DATA/CARDS.DAT", "DATA/EMPTY.DAT", "DATA/PACKED.DAT",
                  "DOCS", "DOCS/EMPTY.DAT", "DOCS/INDEX.TXT", "DOCS/README.TXT", "HELP",
                  "HELP/INDEX.TXT", "HELP/SAMPLE.HLP", "NOTE.TXT", "PROGRAM.EXE", "README.TXT"}));
    EXPECT_EQ(Read(app / "README.TXT"), readme);
    EXPECT_EQ(Read(app / "DOCS" / "README.TXT"), readme);
    EXPECT_EQ(Read(app / "DOCS" / "INDEX.TXT"), index);
    EXPECT_EQ(Read(app / "DOCS" / "EMPTY.DAT"), "");
    EXPECT_EQ(Read(app / "PROGRAM.EXE"), program);
    EXPECT_EQ(Read(app / "DATA" / "BIG.DAT"), big);
    EXPECT_EQ(Read(app / "DATA" / "PACKED.DAT"), packedBig);
    EXPECT_EQ(Read(app / "HELP" / "SAMPLE.HLP"), help);
    EXPECT_EQ(Read(app / "HELP" / "INDEX.TXT"), index);
    EXPECT_EQ(Read(app / "DATA" / "CARDS.DAT"), cards);
    EXPECT_EQ(Read(app / "DATA" / "EMPTY.DAT"), "");
    // fs::is_empty throws if the path does not exist, so this also requires the TEMP directory to
    // be there after the run.
    EXPECT_TRUE(fs::is_empty(root_ / "C" / "TEMP"));
}

TEST_F(SpecialInstallBatchTest, MemberNameOutsideTheDirectoryEndsTheInstallation) {
    // The explicit length keeps the zero bytes; without it the string would end after the first
    // two. In the list that follows, GOOD.TXT takes the 2 bytes "ok" and the second member claims
    // the 4 bytes "bad!".
    std::string archive("\x06\x01\x00\x00\x00\x00\x00\x00", 8);
    archive += "GOOD.TXT 2\r\n..\\..\\EVIL.TXT 4|okbad!";
    Write(root_ / "d1" / "DOCS.ARC", archive);
    Write(root_ / "d1" / "INSTALL.INF",
          std::string(kScriptHead) + "[file]\n(0, 0, \"DOCS.ARC\", \"DOCS.ARC\", SPECIAL)\n");
    EXPECT_EQ(RunInstall(), 1);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u) << Read(root_ / "transcript.jsonl");
    EXPECT_NE(boxes[1].find("Improper header format in packed file "), std::string::npos)
        << boxes[1];
    EXPECT_NE(boxes[1].find("(INFO 67)"), std::string::npos) << boxes[1];
    // Members are written as the list is worked through, so the one ahead of the refused name
    // remains.
    EXPECT_EQ(Read(root_ / "C" / "SAMPLE" / "GOOD.TXT"), "ok");
    // Two levels up from C/SAMPLE is root_ itself, so the search covers the whole test directory
    // and not just drive C.
    for (const std::string& e : TreeOf(root_)) {
        EXPECT_EQ(e.find("EVIL"), std::string::npos) << e;
    }
    EXPECT_TRUE(fs::is_empty(root_ / "C" / "TEMP"));
}

TEST_F(SpecialInstallBatchTest, SegmentOutOfSequenceEndsTheInstallation) {
    Write(Src("BIG.DAT"), Pattern(20000, 7));
    // The # in the output name stands for the segment number. 20000 bytes at 8000 per segment give
    // BIG.S0 to BIG.S2; the script then lists S0 and S2 and leaves out S1.
    Instpack("--split 16 8000 " + Quote(Src("BIG.DAT")) + " " + Quote(root_ / "d1" / "BIG.S#"));
    Write(root_ / "d1" / "INSTALL.INF", std::string(kScriptHead) +
                                            "[file]\n"
                                            "(0, 0, \"BIG.S0\", \"BIG.DAT\", SPECIAL)\n"
                                            "(0, 0, \"BIG.S2\", \"BIG.DAT\", SPECIAL)\n");
    EXPECT_EQ(RunInstall(), 1);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u) << Read(root_ / "transcript.jsonl");
    EXPECT_EQ(boxes[1], "Split file segment BIG.S2 received out of sequence.   (INFO 71)");
}

// The bundled sample installs completely with the demo's answers: every file of its tree
// arrives intact, the prompt's answer and the directories are recorded in WIN.INI.
TEST_F(SpecialInstallBatchTest, BundledSampleInstallsCompletely) {
    const fs::path disks = SAMPLE_DISKETTES;
    const fs::path source = fs::path(SAMPLE_SOURCE) / "vnotes";
    const std::string command =
        std::string("'") + INSTALL_BINARY + "' --batch --floppy 'A=" + (disks / "disk1").string() +
        "," + (disks / "disk2").string() + "," + (disks / "disk3").string() +
        "' --drive 'C=" + (root_ / "C").string() + "' --answers " +
        Quote(fs::path(SAMPLE_SOURCE) / "demo-answers.txt") + " --transcript " +
        Quote(root_ / "transcript.jsonl") + " >" + Quote(root_ / "out.txt") + " 2>&1";
    const int rc = std::system(command.c_str());
    // WEXITSTATUS has a meaning only if WIFEXITED holds, so that is tested first.
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << Read(root_ / "transcript.jsonl");
    const fs::path app = root_ / "C" / "VNOTES";
    const auto files = install::testing::SampleFiles(SAMPLE_DATA);
    std::size_t regular = 0;
    for (const auto& e : fs::recursive_directory_iterator(app)) {
        regular += e.is_regular_file() ? 1 : 0;
    }
    // The equal count, together with the existence check on every listed file below, rules out
    // extra files in the installed tree.
    EXPECT_EQ(regular, std::size(files));
    for (const auto& [installed, original] : files) {
        // Checked before reading because Read returns an empty string for a missing file, which
        // would match an empty original.
        ASSERT_TRUE(fs::exists(app / installed)) << installed;
        // Originals in the fixed list are relative to source. Those from the data directory carry
        // that directory's path, and when it is absolute the / operator drops source and uses it
        // alone.
        EXPECT_EQ(Read(app / installed), Read(source / original)) << installed;
    }
    EXPECT_EQ(
        Read(root_ / "C" / "WINDOWS" / "WIN.INI"),
        "[Vantrel Notes]\r\nInitials=JQR\r\nProgramDir=C:\\VNOTES\r\nDataDir=C:\\VNOTES\\DATA\r\n");
    EXPECT_TRUE(fs::is_empty(root_ / "C" / "TEMP"));
}

}  // namespace
