// DOS paths: full forms, host resolution without regard to case, escape attempts and
// malformed paths.
#include <optional>
#include <string>

#include "tests/platform_dos/dos_fixture.h"

namespace dos::testing {
namespace {

// Follows DOS paths from text to host file and back: FullPath folds a path to absolute form,
// HostPath finds it under the drive's directory, and DosPathOf goes the other way. The PathTest
// cases share a mixed-case tree on C:, a second drive D: and a working directory two levels deep.
// The DosTest cases build their own trees, and some call Start again with another Config to
// replace the drives. The reason for a failure is read with LastError before the next service
// call.
class PathTest : public DosTest {
  protected:
    // Work\Sub has to exist before Start, since a working directory that cannot be found leaves C:
    // at its root. It is given in lower case so that the tests can see it reported in the host's
    // spelling, C:\Work\Sub.
    void SetUp() override {
        WriteHostFile(c() / "ReadMe.txt", "readme");
        WriteHostFile(c() / "Docs" / "Letter.TXT", "letter");
        fs::create_directories(c() / "Work" / "Sub");
        Config config;
        config.drives['D'] = dir("d");
        config.workingDirectory = "c:\\work\\sub";
        Start(std::move(config));
    }
};

struct FullCase {
    const char* path;
    const char* full;  // nullptr: malformed
};

// Folding is done on the text, and only the drive letter changes case: "c:/a/b" gives C:\a\b. A
// ".." at the root is dropped, so from C:\Work\Sub the four in "..\..\..\..\X" use up two levels
// and end at C:\X. A drive without a backslash, as in "D:FOO", starts from that drive's own
// directory. Trailing dots are cut from a name, but a part made of three dots is malformed.
TEST_F(PathTest, FullPathFoldsAndTakesTheWorkingDirectory) {
    const FullCase cases[] = {
        {"C:\\A\\B", "C:\\A\\B"},
        {"c:/a/b", "C:\\a\\b"},
        {"C:\\A/B\\C", "C:\\A\\B\\C"},
        {"FILE.TXT", "C:\\Work\\Sub\\FILE.TXT"},
        {"..\\X", "C:\\Work\\X"},
        {"..\\..\\..\\..\\X", "C:\\X"},
        {"\\X\\.\\Y\\..\\Z", "C:\\X\\Z"},
        {"C:", "C:\\Work\\Sub"},
        {"C:.", "C:\\Work\\Sub"},
        {"C:\\", "C:\\"},
        {"\\", "C:\\"},
        {"C:\\..", "C:\\"},
        {"D:FOO", "D:\\FOO"},
        {"d:", "D:\\"},
        {"C:\\A\\\\B\\", "C:\\A\\B"},
        {"NAME.", "C:\\Work\\Sub\\NAME"},
        {"NAME..", "C:\\Work\\Sub\\NAME"},
        {"Q:\\X", "Q:\\X"},  // well formed, whether or not the drive exists
        {"", nullptr},
        {"1:\\X", nullptr},
        {":X", nullptr},
        {"C:\\A:B", nullptr},
        {"CC:\\X", nullptr},
        {"C:\\A*B", nullptr},
        {"C:\\A?", nullptr},
        {"C:\\...", nullptr},
        {"C:\\A|B", nullptr},
        {"C:\\A<B", nullptr},
        {"C:\\A\"B", nullptr},
        {"C:\\A\x01", nullptr},
    };
    for (const FullCase& c : cases) {
        SCOPED_TRACE(c.path);
        std::optional<std::string> full = FullPath(c.path);
        if (c.full == nullptr) {
            EXPECT_FALSE(full.has_value());
            EXPECT_EQ(LastError(), Error::Invalid);
        } else {
            // ASSERT guards the dereference below; when it fails, it leaves the test and the
            // remaining rows are not run.
            ASSERT_TRUE(full.has_value());
            EXPECT_EQ(*full, c.full);
        }
    }
    // The length is given because the path holds a NUL. Read as a C string it would end after four
    // characters as C:\A, which is well formed.
    EXPECT_FALSE(FullPath(std::string_view("C:\\A\0B", 6)).has_value());
}

struct HostCase {
    const char* path;
    const char* host;  // relative to the drive's directory; nullptr: no host path
    Error error;
};

// Parts that exist take the host's spelling and the others stay as written, so "C:\DOCS\New.Txt"
// gives Docs/New.Txt. A missing directory is no error here, nor is a file used as one, as in
// ReadMe.txt/X; that is left to the call that uses the path. Surplus ".." parts stop at the
// drive's directory, so etc/passwd is looked for below it.
TEST_F(PathTest, HostPathResolvesWithoutRegardToCase) {
    const HostCase cases[] = {
        {"C:\\README.TXT", "ReadMe.txt", Error::None},
        {"c:\\docs\\letter.txt", "Docs/Letter.TXT", Error::None},
        {"C:\\DOCS\\New.Txt", "Docs/New.Txt", Error::None},  // a new name as written
        {"C:\\NoSuch\\Deeper\\F", "NoSuch/Deeper/F", Error::None},
        {"C:/Docs/../readme.TXT", "ReadMe.txt", Error::None},
        {"..\\..\\DOCS", "Docs", Error::None},
        {"..\\..\\..\\..\\..\\etc\\passwd", "etc/passwd", Error::None},
        {"C:\\..\\..\\README.TXT", "ReadMe.txt", Error::None},
        {"C:\\ReadMe.txt\\X", "ReadMe.txt/X", Error::None},
        {"Q:\\X", nullptr, Error::BadDrive},
        {"C:\\A*", nullptr, Error::Invalid},
        {"", nullptr, Error::Invalid},
    };
    for (const HostCase& hc : cases) {
        SCOPED_TRACE(hc.path);
        std::optional<fs::path> host = HostPath(hc.path);
        EXPECT_EQ(LastError(), hc.error);
        if (hc.host == nullptr) {
            EXPECT_FALSE(host.has_value());
        } else {
            ASSERT_TRUE(host.has_value());
            // lexically_relative compares text only. If the test directory itself lies behind a
            // link, c() has to be made canonical first, or the result would climb out with ".."
            // parts.
            EXPECT_EQ(host->lexically_relative(fs::canonical(c())).generic_string(), hc.host);
        }
    }
}

TEST_F(PathTest, ExistingNamesKeepTheirSpellingNewOnesAsWritten) {
    {
        File f(Create("c:\\DOCS\\NewFile.Dat"));
        ASSERT_TRUE(f);
    }
    EXPECT_TRUE(fs::exists(c() / "Docs" / "NewFile.Dat"));
    ASSERT_TRUE(MakeDirectory("C:\\docs\\SubDir"));
    EXPECT_TRUE(fs::is_directory(c() / "Docs" / "SubDir"));
    // Writing an existing file by another spelling writes the host file, not a second one.
    {
        // kTruncate matters to the check below: writing three bytes over "readme" without it would
        // leave "newdme".
        File f(Open("C:\\readme.TXT", kWrite | kTruncate));
        ASSERT_TRUE(f);
        EXPECT_EQ(Write(f.get(), Bytes("new")), 3);
    }
    EXPECT_EQ(ReadHostFile(c() / "ReadMe.txt"), "new");
    // This holds only on a host file system that tells case apart; one that folds case would find
    // ReadMe.txt under this name.
    EXPECT_FALSE(fs::exists(c() / "readme.TXT"));
}

// Drives are numbered from 1 for A:, so 3 is C: and 4 is D:. Changing the directory of D: does not
// select it; SetDrive does, and C: keeps its own directory meanwhile.
TEST_F(PathTest, WorkingDirectoryIsKeptPerDrive) {
    EXPECT_EQ(GetCurrentDirectory(), "C:\\Work\\Sub");
    EXPECT_EQ(GetDrive(), 3);
    fs::create_directories(dir("d") / "Games");
    ASSERT_TRUE(ChangeDirectory("D:\\GAMES"));
    EXPECT_EQ(GetCurrentDirectory(), "C:\\Work\\Sub");  // another drive's directory changed
    EXPECT_EQ(*FullPath("D:X"), "D:\\Games\\X");
    ASSERT_TRUE(SetDrive(4));
    EXPECT_EQ(GetCurrentDirectory(), "D:\\Games");
    EXPECT_EQ(*FullPath("X"), "D:\\Games\\X");
    EXPECT_EQ(*FullPath("C:X"), "C:\\Work\\Sub\\X");
    // A failed change, whether the target is missing or is a file, leaves the directory as it was.
    EXPECT_FALSE(ChangeDirectory("D:\\NOSUCH"));
    EXPECT_EQ(LastError(), Error::NotFound);
    EXPECT_FALSE(ChangeDirectory("C:\\README.TXT"));
    EXPECT_EQ(GetCurrentDirectory(), "D:\\Games");
    // 17 is Q:, which is not mapped. 0 names no drive either and leaves D: selected.
    EXPECT_FALSE(SetDrive(17));
    EXPECT_EQ(LastError(), Error::BadDrive);
    EXPECT_FALSE(SetDrive(0));
    EXPECT_EQ(GetDrive(), 4);
    EXPECT_TRUE(DriveExists(3));
    EXPECT_FALSE(DriveExists(1));
    EXPECT_FALSE(DriveExists(27));
}

TEST_F(DosTest, StartsAtTheRootOfCWithoutAWorkingDirectory) {
    EXPECT_EQ(GetDrive(), 3);
    EXPECT_EQ(GetCurrentDirectory(), "C:\\");
    Config config;
    // A working directory that does not exist does not stop the start; C: is then at its root.
    config.workingDirectory = "C:\\NOSUCH";
    Start(std::move(config));
    EXPECT_EQ(GetCurrentDirectory(), "C:\\");
}

// Out and LINK.TXT point outside the drive while Alias points back into it, so the rule tested is
// where a link ends, not whether the path contains one.
TEST_F(DosTest, HostLinksDoNotLeadOutOfTheDrive) {
    fs::path outside = dir("outside");
    WriteHostFile(outside / "SECRET.TXT", "secret");
    WriteHostFile(c() / "Docs" / "IN.TXT", "inside");
    fs::create_directory_symlink(outside, c() / "Out");
    fs::create_symlink(outside / "SECRET.TXT", c() / "LINK.TXT");
    fs::create_directory_symlink(c() / "Docs", c() / "Alias");

    EXPECT_FALSE(HostPath("C:\\OUT\\SECRET.TXT").has_value());
    EXPECT_EQ(LastError(), Error::Denied);
    EXPECT_EQ(ReadDosFile("C:\\OUT\\SECRET.TXT"), "<missing>");
    EXPECT_EQ(ReadDosFile("C:\\LINK.TXT"), "<missing>");
    // NEW.TXT does not exist yet, so checking the final name alone would not be enough: the
    // directory it would go into has to be resolved too.
    EXPECT_EQ(Create("C:\\OUT\\NEW.TXT"), kNoHandle);
    EXPECT_FALSE(MakeDirectory("C:\\OUT\\NEWDIR"));
    EXPECT_FALSE(fs::exists(outside / "NEW.TXT"));
    EXPECT_FALSE(fs::exists(outside / "NEWDIR"));
    EXPECT_FALSE(Remove("C:\\LINK.TXT"));
    EXPECT_EQ(ReadHostFile(outside / "SECRET.TXT"), "secret");
    EXPECT_FALSE(ChangeDirectory("C:\\OUT"));

    // A link that stays inside the drive is followed.
    EXPECT_EQ(ReadDosFile("C:\\ALIAS\\IN.TXT"), "inside");

    // Links out of the drive are listed as files that cannot be opened.
    FindData data;
    std::vector<std::string> names;
    // The comparison below depends on order, so the search has to return the names sorted.
    // kAttrDirectory is passed so that directories are reported with the files.
    for (int rc = FindFirst("C:\\*.*", kAttrDirectory, data); rc == 0; rc = FindNext(data)) {
        names.push_back(data.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Alias", "Docs", "LINK.TXT", "Out"}));
    EXPECT_EQ(Open("C:\\LINK.TXT", kRead), kNoHandle);
    EXPECT_EQ(LastError(), Error::Denied);
    EXPECT_EQ(Open("C:\\OUT", kRead), kNoHandle);
    EXPECT_EQ(LastError(), Error::Denied);
}

// The inner directory lies under C:, E: and Z: at once, and E: wins as the deepest. Z: maps the
// host root, so it takes whatever no other drive covers.
TEST_F(DosTest, DosPathOfTakesTheLongestMappedDirectory) {
    fs::path inner = dir("c/Apps/Inner");
    Config config;
    config.drives['E'] = inner;
    config.drives['Z'] = "/";
    Start(std::move(config));
    EXPECT_EQ(DosPathOf(c() / "Apps" / "x.txt"), "C:\\Apps\\x.txt");
    EXPECT_EQ(DosPathOf(inner / "Deep" / "F"), "E:\\Deep\\F");
    EXPECT_EQ(DosPathOf(inner), "E:\\");
    EXPECT_EQ(DosPathOf(c()), "C:\\");
    EXPECT_EQ(DosPathOf("/usr/bin"), "Z:\\usr\\bin");
    // The ".." is folded before a drive is chosen, giving y directly under C:.
    EXPECT_EQ(DosPathOf(c() / "Apps" / ".." / "y"), "C:\\y");
    // Starting again with an empty Config drops Z:, so /usr/bin has no drive left. A colon in a
    // host name cannot be written as a DOS path, even under C:.
    Start(Config{});
    EXPECT_FALSE(DosPathOf("/usr/bin").has_value());
    EXPECT_FALSE(DosPathOf(c() / "a:b").has_value());
}

TEST_F(DosTest, EmptyNamesAndBadDrivesFailEveryService) {
    EXPECT_EQ(Open("Q:\\X", kRead), kNoHandle);
    EXPECT_EQ(LastError(), Error::BadDrive);
    EXPECT_EQ(Access("Q:\\X", 0), -1);
    EXPECT_FALSE(MakeDirectory("Q:\\X"));
    EXPECT_FALSE(FreeSpace(17).has_value());
    EXPECT_EQ(LastError(), Error::BadDrive);
    EXPECT_EQ(Open("", kRead), kNoHandle);
    EXPECT_EQ(LastError(), Error::Invalid);
    // The root of a drive can be neither made nor removed, nor opened as a file.
    EXPECT_FALSE(MakeDirectory("C:\\"));
    EXPECT_FALSE(RemoveDirectory("C:\\"));
    EXPECT_EQ(Open("C:\\", kRead), kNoHandle);
}

}  // namespace
}  // namespace dos::testing

namespace dos::testing {
namespace {

TEST_F(DosTest, ADriveDirectoryMadeAfterStartIsUsable) {
    // The drive's directory lies behind a host link and does not exist yet.
    fs::create_directory_symlink(dir("real"), dir("x").parent_path() / "link");
    Config config;
    config.drives['D'] = dir("x").parent_path() / "link" / "later";
    config.workingDirectory = "Q:\\";  // no such drive: C: stays the default
    Start(std::move(config));
    EXPECT_EQ(GetDrive(), 3);
    EXPECT_FALSE(Exists("D:\\"));
    // Made without another Start, so the drive's directory has to be looked up when used and not
    // just once at the start.
    fs::create_directories(dir("real") / "later");
    {
        File f(Create("D:\\NEW.TXT"));
        ASSERT_TRUE(f);
        EXPECT_EQ(Write(f.get(), Bytes("new")), 3);
    }
    EXPECT_EQ(ReadHostFile(dir("real") / "later" / "NEW.TXT"), "new");
    // The drive was configured through the link but is asked for by its real location, so links
    // have to be resolved before the two are compared.
    EXPECT_EQ(DosPathOf(dir("real") / "later" / "NEW.TXT"), "D:\\NEW.TXT");
}

}  // namespace
}  // namespace dos::testing

namespace dos::testing {
namespace {

// Needs a host file system that keeps both files apart. "a.TXT" equals neither name, and "A" (65)
// sorts before "a" (97), so A.TXT is chosen whatever order the host lists them in.
TEST_F(DosTest, NamesThatDifferOnlyInCaseResolveToOneOfThemStably) {
    WriteHostFile(c() / "A.TXT", "upper");
    WriteHostFile(c() / "a.txt", "lower");
    EXPECT_EQ(ReadDosFile("C:\\a.txt"), "lower");  // the exact spelling first
    EXPECT_EQ(ReadDosFile("C:\\A.TXT"), "upper");
    EXPECT_EQ(ReadDosFile("C:\\a.TXT"), "upper");  // else the first in byte order
    EXPECT_EQ(ReadDosFile("C:\\A.txt"), "upper");
}

}  // namespace
}  // namespace dos::testing
