// --extract: the bytes of an installation of the same set, the diskette dates, existing files
// left alone unless asked, and nothing written outside DIR.
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include "tests/vtlextract/set_fixture.h"

namespace vtlextract::testing {
namespace {

// Extracts the sample's three diskettes below a temporary directory and compares the resulting
// tree with an outside measure: what the real installer writes, the dates on the diskettes, or
// files planted beforehand. Args puts the diskettes after a test's options, Extract or Json runs
// the program, and Tree or ReadFile reads back what was written. Several tests run the program
// more than once on the same output directory, so their steps depend on the files the earlier ones
// left.
class ExtractTest : public SetTest {
  protected:
    std::vector<std::string> Args(std::vector<std::string> args) {
        for (const std::string& d : SampleDisks()) {
            args.push_back(d);
        }
        return args;
    }
};

TEST_F(ExtractTest, TheDosLayoutHoldsTheBytesOfAnInstallation) {
    const fs::path c = root_ / "C";
    fs::create_directories(c);
    // The installer gets the three diskettes as drive A and a directory as drive C, and takes its
    // answers from a file, so that it runs without a user.
    const vt::testing::ProgramResult installed = vt::testing::RunProgram(
        INSTALL_BINARY,
        {"--batch", "--quiet", "--floppy",
         "A=" + SampleDisks()[0] + "," + SampleDisks()[1] + "," + SampleDisks()[2], "--drive",
         "C=" + c.string(), "--answers", (fs::path(SAMPLE_SOURCE) / "demo-answers.txt").string()},
        root_, root_);
    ASSERT_EQ(installed.status, 0) << installed.err;

    const vt::testing::ProgramResult r =
        Extract(Args({"--extract", (root_ / "out").string(), "--layout", "dos"}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Tree names files relative to its argument, so the installer's C/VNOTES and the extracted one
    // compare directly, names and bytes.
    const auto expected = Tree(c / "VNOTES");
    ASSERT_EQ(expected.size(), 15u);
    EXPECT_EQ(Tree(root_ / "out" / "C" / "VNOTES"), expected);
    // Only the installed tree: no staging directory is left.
    EXPECT_EQ(Tree(root_ / "out").size(), 15u);
    for (const auto& e : fs::directory_iterator(root_ / "out")) {
        EXPECT_EQ(e.path().filename(), "C");
    }

    // The same from the diskettes' images in one zip.
    const std::string zip = (root_ / "vnotes.zip").string();
    // The cd makes zip store bare names such as disk1.img instead of whole paths; the quotes keep
    // paths with spaces in one piece.
    const std::string command = "cd '" + std::string(SAMPLE_DISKETTES) + "' && zip -q '" + zip +
                                "' disk1.img disk2.img disk3.img";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const vt::testing::ProgramResult fromZip =
        Extract({"--extract", (root_ / "zip").string(), "--layout", "dos", "--unsafe-io", zip});
    ASSERT_EQ(fromZip.status, 0) << fromZip.out << fromZip.err;
    EXPECT_EQ(Tree(root_ / "zip" / "C" / "VNOTES"), expected);
}

TEST_F(ExtractTest, FilesGoUnderTheirDirectoryKeysWithTheirDisketteDates) {
    const fs::path out = root_ / "out";
    const vt::testing::ProgramResult r = Extract(Args({"--extract", out.string()}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    struct Case {
        const char* written;
        fs::path onDiskette;
    };
    // A file that comes out of a packed file, an archive or a split has the date of the diskette
    // file that held it: KEYS.TXT that of HELP.PLA, WORDS.TXT that of its part WORDS.S0.
    const Case cases[] = {
        {"ProgramDir/README.TXT", SampleDisk(1) / "README.TXT"},
        {"ProgramDir/VNOTES.EXE", SampleDisk(1) / "VNOTES.PAK"},
        {"ProgramDir/HELP/KEYS.TXT", SampleDisk(2) / "HELP.PLA"},
        {"DataDir/WORDS.TXT", SampleDisk(1) / "WORDS.S0"},
        {"Examples/TODO.TXT", SampleDisk(2) / "EXAMPLES" / "TODO.TXT"},
        {"DataDir/INDEX.DAT", SampleDisk(3) / "CARDS.PFA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        struct stat written {};
        struct stat source {};
        ASSERT_EQ(::stat((out / c.written).c_str(), &written), 0);
        ASSERT_EQ(::stat(c.onDiskette.c_str(), &source), 0);
        // A DOS date counts in two seconds.
        EXPECT_EQ(written.st_mtime, source.st_mtime - source.st_mtime % 2);
    }
    EXPECT_EQ(Tree(out).size(), 15u);
}

TEST_F(ExtractTest, AnExistingFileStaysUnlessForcedOrRenamed) {
    const fs::path out = root_ / "out";
    fs::create_directories(out / "ProgramDir");
    WriteFile(out / "ProgramDir" / "README.TXT", "mine");
    const vt::testing::ProgramResult refused = Extract(Args({"--extract", out.string()}));
    // The one file refused makes the status 1, but the others are still written, as VNOTES.EXE
    // below shows.
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("exists and is not overwritten"), std::string::npos) << refused.out;
    EXPECT_EQ(ReadFile(out / "ProgramDir" / "README.TXT"), "mine");
    EXPECT_TRUE(fs::exists(out / "ProgramDir" / "VNOTES.EXE"));

    // With rename the clash is no longer a problem: the new file takes the name README~1.TXT, the
    // old one keeps its bytes, and the status is 0.
    const vt::testing::ProgramResult renamed =
        Extract(Args({"--extract", out.string(), "--collisions", "rename", "--only", "Program"}));
    EXPECT_EQ(renamed.status, 0) << renamed.out;
    EXPECT_EQ(ReadFile(out / "ProgramDir" / "README.TXT"), "mine");
    EXPECT_EQ(ReadFile(out / "ProgramDir" / "README~1.TXT"),
              ReadFile(SampleDisk(1) / "README.TXT"));

    // A read-only file is not replaced even then.
    fs::permissions(out / "ProgramDir" / "VNOTES.EXE", fs::perms::owner_read);
    const vt::testing::ProgramResult readOnly =
        Extract(Args({"--extract", out.string(), "--force"}));
    EXPECT_EQ(readOnly.status, 1);
    EXPECT_NE(readOnly.out.find("VNOTES.EXE: read-only, not replaced"), std::string::npos)
        << readOnly.out;
    // perms::add puts back the write bit alone. The call above had no such option and so replaced
    // the whole mode with owner_read. Without this step the forced run below would be refused
    // again.
    fs::permissions(out / "ProgramDir" / "VNOTES.EXE", fs::perms::owner_write,
                    fs::perm_options::add);
    const vt::testing::ProgramResult forced = Extract(Args({"--extract", out.string(), "--force"}));
    EXPECT_EQ(forced.status, 0) << forced.out;
    EXPECT_EQ(ReadFile(out / "ProgramDir" / "README.TXT"), ReadFile(SampleDisk(1) / "README.TXT"));
}

TEST_F(ExtractTest, NothingIsWrittenThroughALinkOutOfDir) {
    const fs::path out = root_ / "out";
    const fs::path outside = root_ / "outside";
    fs::create_directories(out);
    fs::create_directories(outside);
    // DataDir is a folder the set writes to, so following the link would put its files in outside.
    fs::create_directory_symlink(outside, out / "DataDir");
    const vt::testing::ProgramResult r = Extract(Args({"--extract", out.string()}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("would leave"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(outside));
    // Only the files behind the link are refused; the program's directory is still extracted.
    EXPECT_TRUE(fs::exists(out / "ProgramDir" / "README.TXT"));
}

TEST_F(ExtractTest, OnlyTakesTheNamedDirectoriesAndJsonTellsWhereEachFileWent) {
    const fs::path out = root_ / "out";
    // -1 is no exit status, so the 0 expected below can only have come from the run.
    int status = -1;
    const nlohmann::json doc =
        Json(Args({"--extract", out.string(), "--only", "DataDir,EXAMPLES"}), &status);
    ASSERT_TRUE(doc.is_object());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(doc["action"], "extract");
    // Four files of DataDir and three of Examples. EXAMPLES in the option finds Examples, so case
    // does not count.
    ASSERT_EQ(doc["files"].size(), 7u);
    for (const nlohmann::json& f : doc["files"]) {
        const std::string output = f["output"];
        EXPECT_TRUE(fs::exists(out / output)) << output;
        EXPECT_EQ(
            output, f["directory"].get<std::string>() + "/" + [&] {
                // The path is copied to a string first, so the document keeps its backslashes.
                // HELP\KEYS.TXT would become HELP/KEYS.TXT, the form an output path has.
                std::string p = f["path"];
                std::replace(p.begin(), p.end(), '\\', '/');
                return p;
            }());
    }
    EXPECT_FALSE(fs::exists(out / "ProgramDir"));
}

}  // namespace
}  // namespace vtlextract::testing
