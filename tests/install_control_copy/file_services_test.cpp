// The file-system services and the destination checks: directory rules of a path, the drive
// test, emptiness, counting, making directory paths, free space and overwrite detection.
#include <gtest/gtest.h>

#include "install/control/destination_checks.h"
#include "install/control/file_services.h"
#include "install/script/directories.h"
#include "tests/install_control_copy/copy_machine.h"

namespace install {
namespace {

using testing::CopyMachine;
using testing::Info;
using testing::Script;

// Makes one line for the [directory] section. Records are told apart by position, so the first
// Dir() in a script is directory 0, the number that file records and the focus results refer to.
std::string Dir(std::string_view path, std::string_view options = "NONE") {
    return "(\"N\", \"&Dir:\", \"\", \"" + std::string(path) + "\", \"S\", \"\", 0, 0, 0, 0, " +
           std::string(options) + ")\n";
}

// A directory that does not exist counts as empty, just like one without entries, so a result of 1
// does not prove that the directory is there.
TEST(FileServicesTest, IsDirectoryEmptyCountsPlainFilesAndSubdirectoriesByMask) {
    CopyMachine m;
    // ONLYSUB holds nothing but a subdirectory, so the mask decides: 1 when plain files are looked
    // for, 0 when directories count too.
    std::filesystem::create_directories(m.Drive('C') / "ONLYSUB" / "SUB");
    m.Write("C/FILES/A.TXT", "a");
    m.Write("C/HIDDEN/.hidden", "h");  // never listed
    std::filesystem::create_directories(m.Drive('C') / "EMPTY");
    struct Case {
        const char* path;
        unsigned mask;
        uint16_t empty;
    } cases[] = {
        {"C:\\MISSING", kSearchFiles, 1},
        {"C:\\EMPTY", kSearchFilesAndDirectories, 1},
        {"C:\\EMPTY\\", kSearchFiles, 1},
        {"C:\\ONLYSUB", kSearchFiles, 1},
        {"C:\\ONLYSUB", kSearchFilesAndDirectories, 0},
        {"C:\\FILES", kSearchFiles, 0},
        {"C:\\HIDDEN", kSearchFilesAndDirectories, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDirectoryEmpty(c.path, c.mask), c.empty) << c.path << " mask " << c.mask;
    }
}

// A pattern without a file name ("C:\D\") and a pattern in a missing directory both give 0 rather
// than an error.
TEST(FileServicesTest, CountMatchesCountsPlainFilesOnly) {
    CopyMachine m;
    m.Write("C/D/A.TXT", "a");
    m.Write("C/D/B.TXT", "b");
    m.Write("C/D/C.DAT", "c");
    // A directory whose name fits *.TXT. If directories were counted, the first two results would
    // be 3 and 4 instead of 2 and 3.
    std::filesystem::create_directories(m.Drive('C') / "D" / "SUB.TXT");
    EXPECT_EQ(CountMatches("C:\\D\\*.TXT"), 2);
    EXPECT_EQ(CountMatches("C:\\D\\*.*"), 3);
    EXPECT_EQ(CountMatches("C:\\D\\C.DAT"), 1);
    EXPECT_EQ(CountMatches("C:\\D\\"), 0);
    EXPECT_EQ(CountMatches("C:\\NONE\\*.*"), 0);
}

TEST(FileServicesTest, MakeDirectoryPathMakesEachMissingLevelAndPassesExistingOnes) {
    CopyMachine m;
    std::filesystem::create_directories(m.Drive('C') / "ONE");
    // ONE exists, TWO and THREE do not. The path also mixes both kinds of slash, doubles one and
    // ends in one, none of which may produce a level without a name or a failure.
    EXPECT_TRUE(MakeDirectoryPath(m.state().script, "C:\\ONE\\TWO//THREE\\"));
    EXPECT_TRUE(std::filesystem::is_directory(m.Drive('C') / "ONE" / "TWO" / "THREE"));
    // A plain file already has the wanted name. The call still returns true, so true means that
    // nothing stopped it, not that the path is a directory.
    m.Write("C/FILE", "x");
    EXPECT_TRUE(MakeDirectoryPath(m.state().script, "C:\\FILE"));  // passed over, no error
    EXPECT_TRUE(m.frontEnd().boxes.empty());
    // A file in the way of a deeper level: the level cannot be made.
    EXPECT_FALSE(MakeDirectoryPath(m.state().script, "C:\\FILE\\SUB"));
    EXPECT_EQ(m.BoxTexts(),
              std::vector<std::string>{Info("Could not make new directory C:\\FILE\\SUB", 66)});
}

TEST(FileServicesTest, QueryFreeSpaceReportsTheLimitSaturatedAndFailsForMissingDrives) {
    testing::MachineOptions o;
    o.freeLimit['C'] = 12345;
    // Cut to 32 bits this would read as 5 free bytes. The expected answer is the largest 32-bit
    // value, so a huge drive does not look full.
    o.freeLimit['D'] = 0x1'0000'0000ULL + 5;  // above 32 bits
    o.extraDrives = {'D'};
    CopyMachine m(o);
    // 7 is a marker: it shows whether the call wrote to the variable. The first call must replace
    // it, also for a drive letter in lower case.
    uint32_t bytes = 7;
    EXPECT_EQ(QueryFreeSpace('c', bytes), 0);
    EXPECT_EQ(bytes, 12345u);
    EXPECT_EQ(QueryFreeSpace('D', bytes), 0);
    EXPECT_EQ(bytes, 0xFFFFFFFFu);
    // Set again because the call before left 0xFFFFFFFF here. For a missing drive the result is -1
    // and the variable keeps its old value, so callers must look at the result first.
    bytes = 7;
    EXPECT_EQ(QueryFreeSpace('Q', bytes), -1);
    EXPECT_EQ(bytes, 7u);
}

TEST(FileServicesTest, CheckDriveRefusesBadAndMissingDrivesAndKeepsTheDefault) {
    CopyMachine m;
    // The current drive is compared after each case, because a check that switches drives to test
    // one has to switch back, also when it refuses the path.
    const int before = dos::GetDrive();
    struct Case {
        const char* path;
        int result;
        // An empty text means that no box may appear. In the refusals the box shows the first two
        // characters of the path, with the letter in upper case: "q:" is reported as "Q:".
        const char* box;
    } cases[] = {
        {"c:\\X", 1, ""},
        {"C:", 1, ""},
        {"Q:\\X", 0, "Non-existent drive specified - Q:   (INFO 57)"},
        {"q:", 0, "Non-existent drive specified - Q:   (INFO 57)"},
        {"CX\\A", 0, "Invalid drive specification - CX   (INFO 56)"},
        {"1:\\A", 0, "Invalid drive specification - 1:   (INFO 56)"},
    };
    for (const Case& c : cases) {
        // One machine serves the whole table. Without this the first box of an earlier refusal
        // would still be at index 0 and be compared with the texts of later cases.
        m.frontEnd().boxes.clear();
        EXPECT_EQ(CheckDrive(m.state().script, c.path) ? 1 : 0, c.result) << c.path;
        EXPECT_EQ(m.BoxTexts().empty() ? std::string() : m.BoxTexts()[0], c.box) << c.path;
        EXPECT_EQ(dos::GetDrive(), before);
    }
}

// A table row for ValidateDestinations. The paths become directories 0, 1 and so on; focus is the
// index of the failing one and is compared only when result is 0, so it is a mere filler in the
// passing rows.
struct ValidateCase {
    const char* name;
    std::vector<std::string> paths;
    int result;
    uint16_t focus;
    const char* box;
};

class ValidateTest : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(ValidateTest, ChecksDirectoriesInOrderAndNamesTheFailingOne) {
    const ValidateCase& c = GetParam();
    testing::MachineOptions o;
    // The rows DriveAlone and Extension name drive D:, which has to exist for them to get past the
    // drive test.
    o.extraDrives = {'D'};
    CopyMachine m(o);
    std::string dirs;
    // The script is read with the same harmless path in every record. The paths under test are put
    // in afterwards, so they meet ValidateDestinations without passing through the script reader.
    for (std::size_t i = 0; i < c.paths.size(); ++i) {
        dirs += Dir("C:\\X");
    }
    ASSERT_TRUE(m.ReadScript(Script(dirs, "")));
    for (std::size_t i = 0; i < c.paths.size(); ++i) {
        // The record is fetched, changed in this local copy and put back, so that the other fields
        // stay as the script gave them.
        DirectoryRecord d;
        ASSERT_TRUE(GetDirectory(m.state().script, d, static_cast<int>(i)));
        SetText(d.Path, c.paths[i]);
        ASSERT_TRUE(PutDirectory(m.state().script, d, static_cast<int>(i)));
    }
    // No row has a directory 99, so a refusal that forgets to set the focus is noticed.
    uint16_t focus = 99;
    EXPECT_EQ(ValidateDestinations(m.state(), focus) ? 1 : 0, c.result);
    if (c.result == 0) {
        EXPECT_EQ(focus, c.focus);
    }
    EXPECT_EQ(m.BoxTexts().empty() ? std::string() : m.BoxTexts()[0], c.box);
}

// The limit for a name is eight characters and the dot counts: ABCDEFGH passes, ABCDEFGH. has nine
// and is too long, while DIR.EXT is short enough but refused for its dot. Rows with a good first
// path expect focus 1. The row names become part of the test names, so they must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateTest,
    ::testing::Values(
        ValidateCase{"TwoOnOneDrive", {"C:\\VANTREL", "c:\\VANTREL\\DATA"}, 1, 0, ""},
        ValidateCase{"DriveAlone", {"C:", "D:\\"}, 1, 0, ""},
        ValidateCase{"EightCharacters", {"C:\\ABCDEFGH\\X"}, 1, 0, ""},
        ValidateCase{
            "Empty", {"C:\\A", ""}, 0, 1, "Missing drive or path information.   (INFO 73)"},
        ValidateCase{"MissingDrive",
                     {"C:\\A", "a:\\OTHER"},
                     0,
                     1,
                     "Non-existent drive specified - A:   (INFO 57)"},
        ValidateCase{"NineCharactersWithADot",
                     {"C:\\ABCDEFGH.\\X"},
                     0,
                     0,
                     "Directory name ABCDEFGH. is too long.   (INFO 59)"},
        ValidateCase{"Extension",
                     {"D:\\OK", "C:\\DIR.EXT"},
                     0,
                     1,
                     "Invalid character in path specification - DIR.EXT.   (INFO 58)"},
        ValidateCase{"TwoSeparators",
                     {"C:\\A\\\\B"},
                     0,
                     0,
                     "Missing drive or path information.   (INFO 73)"},
        ValidateCase{"NoColon", {"CC\\A"}, 0, 0, "Invalid drive specification - CC   (INFO 56)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileServicesTest, DestinationOnTheSourceDriveIsRefusedWhateverThePath) {
    CopyMachine m;
    // The path is in lower case and the source drive below in upper case, so the two must be
    // compared without regard to case. The directory itself plays no part.
    ASSERT_TRUE(m.ReadScript(Script(Dir("c:\\OTHER"), ""))) << m.BoxTexts()[0];
    SetText(m.state().sourceDrive, "C:");
    uint16_t focus = 9;
    EXPECT_FALSE(ValidateDestinations(m.state(), focus));
    EXPECT_EQ(focus, 0);
    EXPECT_EQ(m.BoxTexts(),
              std::vector<std::string>{Info("Cannot install to source drive - C:", 60)});
}

TEST(FileServicesTest, LeftOutDirectoriesAreNotChecked) {
    CopyMachine m;
    ASSERT_TRUE(m.ReadScript(Script(
        Dir("C:\\OK") + Dir("C:\\OK2", "NO_MIN_INSTALL") + Dir("C:\\OK3", "NO_RUNTIME"), "")));
    // Directories 1 and 2 get a path that is wrong twice, with a missing drive and a dot in the
    // name, so checking either of them would fail. Directory 0 stays valid.
    for (int i = 1; i <= 2; ++i) {
        DirectoryRecord d;
        GetDirectory(m.state().script, d, i);
        SetText(d.Path, "Q:\\BAD.DIR");
        PutDirectory(m.state().script, d, i);
    }
    // minimalMode leaves out the NO_MIN_INSTALL directory and runtimeMode the NO_RUNTIME one, so
    // both bad paths are skipped.
    m.state().minimalMode = 1;
    m.state().runtimeMode = 1;
    uint16_t focus = 9;
    EXPECT_TRUE(ValidateDestinations(m.state(), focus));
    // Directory 2 is checked again while directory 1 is still left out, hence focus 2 and not 1.
    m.state().runtimeMode = 0;
    EXPECT_FALSE(ValidateDestinations(m.state(), focus));
    EXPECT_EQ(focus, 2);
}

TEST(FileServicesTest, IsDirectoryExcludedFollowsOptionalStateAndModes) {
    CopyMachine m;
    DirectoryRecord d;
    EXPECT_EQ(IsDirectoryExcluded(m.state(), d), 0);
    d.OptionalState = 1;
    EXPECT_EQ(IsDirectoryExcluded(m.state(), d), 0);
    // Of the values tried here, 2 leaves the directory out while 0 and 1 keep it in.
    d.OptionalState = 2;
    EXPECT_EQ(IsDirectoryExcluded(m.state(), d), 1);
    // Back to 0, so that what follows depends on the option alone. NoReinstall has no effect until
    // reinstallMode is set.
    d.OptionalState = 0;
    d.Options = DirOption::NoReinstall;
    EXPECT_EQ(IsDirectoryExcluded(m.state(), d), 0);
    m.state().reinstallMode = 1;
    EXPECT_EQ(IsDirectoryExcluded(m.state(), d), 1);
}

// The steps build on each other: files are added and not removed, and reinstallMode stays on once
// set. Moving an expectation changes what it tests.
TEST(FileServicesTest, WouldOverwriteFilesLooksAtTheRecordsOfTheDirectory) {
    CopyMachine m;
    ASSERT_TRUE(m.ReadScript(Script(Dir("C:\\APP") + Dir("C:\\DATA"),
                                    "(0, 0, \"A.EXE\", \"A.EXE\", NONE)\n"
                                    "(0, 0, \"HELP\\*.HLP\", \"HELP\", NONE)\n"
                                    "(0, 0, \"B.DLL\", \"B.DLL\", NO_REINSTALL)\n"
                                    "(0, 1, \"C.DAT\", \"C.DAT\", NONE)\n"
                                    "(1, 0, \"*.*\", \"\", DIR2DIR)\n")));
    auto would = [&](int index, int sub) {
        return WouldOverwriteFiles(m.state(), index == 0 ? "C:\\APP" : "C:\\DATA", index, sub);
    };
    m.Write("C/APP/OTHER.TXT", "x");
    EXPECT_EQ(would(0, 0), 0);  // no record installs OTHER.TXT
    // B.DLL belongs to a NO_REINSTALL record, so the same file counts now and stops counting when
    // reinstallMode is set.
    m.Write("C/APP/B.DLL", "x");
    EXPECT_EQ(would(0, 0), 1);
    m.state().reinstallMode = 1;
    EXPECT_EQ(would(0, 0), 0);  // B.DLL is not installed in a re-installation
    m.Write("C/APP/HELP/X.HLP", "x");
    EXPECT_EQ(would(0, 1), 0);  // a destination ending in a backslash matches nothing
    // The record of A.EXE has no options, so it counts in a re-installation as well.
    m.Write("C/APP/A.EXE", "x");
    EXPECT_EQ(would(0, 0), 1);
    EXPECT_EQ(would(1, 0), 0);  // C.DAT is not there; the DIR2DIR record never counts
    m.Write("C/DATA/C.DAT", "x");
    EXPECT_EQ(would(1, 0), 1);
}

TEST(FileServicesTest, WouldOverwriteFilesCountsAnyFileForASpecialRecord) {
    CopyMachine m;
    ASSERT_TRUE(m.ReadScript(Script(Dir("C:\\APP"), "(0, 0, \"A.PAK\", \"A.EXE\", SPECIAL)\n")));
    EXPECT_EQ(WouldOverwriteFiles(m.state(), "C:\\APP", 0, 0), 0);
    // The record's destination, A.EXE, is still absent. Under SPECIAL an unrelated file is enough
    // for a warning, and the trailing backslash of the path makes no difference.
    m.Write("C/APP/ANY.TXT", "x");
    EXPECT_EQ(WouldOverwriteFiles(m.state(), "C:\\APP\\", 0, 0), 1);
}

}  // namespace
}  // namespace install
