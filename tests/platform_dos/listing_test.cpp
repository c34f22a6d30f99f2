// Find first and find next: patterns, attribute masks, the 8.3 filter, hidden names and order.
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "tests/platform_dos/dos_fixture.h"

namespace dos::testing {
namespace {

// Fills one directory with names that do and do not fit the 8.3 form, and checks what find first
// and find next return for it. Most checks go through a helper that walks a search to its end and
// collects the names in the order given, so order is tested along with selection. The rest drive
// the search record directly, to look at errors, copies, attributes, times and sizes, and at
// deleting during a walk.
class ListingTest : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        for (const char* name :
             {"readme.txt", "Setup.EXE", "INSTALL.INF", "install", "b.dat", "A.DAT", "Z",
              "data1.dat", "data12.dat", ".hidden", ".HID.TXT", "Long File.txt", "toolongname.txt",
              "a.b.c", "x.text", "plus+.txt"}) {
            // Nine of these sixteen names can be listed. Two begin with a dot, and the other five
            // have a space, a long stem, a second dot, a long extension or a plus sign.
            WriteHostFile(c() / "Dir" / name, "x");
        }
        fs::create_directories(c() / "Dir" / "SubDir");
        fs::create_directories(c() / "Dir" / "other.d");
        fs::create_directories(c() / "Dir" / ".git");
        fs::create_directories(c() / "Dir" / "long directory");
    }

    static std::vector<std::string> List(std::string_view pattern, unsigned attrib) {
        std::vector<std::string> names;
        FindData data;
        // No match and a failed search both come back as an empty list, so the errors have a test
        // of their own.
        for (int rc = FindFirst(pattern, attrib, data); rc == 0; rc = FindNext(data)) {
            names.push_back(data.name);
        }
        return names;
    }
};

using Names = std::vector<std::string>;

struct ListCase {
    const char* pattern;
    unsigned attrib;
    Names names;
};

TEST_F(ListingTest, PatternsAndMasks) {
    const ListCase cases[] = {
        {"C:\\DIR\\*.*",
         0,
         {"A.DAT", "b.dat", "data1.dat", "data12.dat", "install", "INSTALL.INF", "readme.txt",
          "Setup.EXE", "Z"}},
        {"C:\\DIR\\*.*",
         kAttrDirectory,
         {"A.DAT", "b.dat", "data1.dat", "data12.dat", "install", "INSTALL.INF", "other.d",
          "readme.txt", "Setup.EXE", "SubDir", "Z"}},
        {"c:/dir/*.DAT", 0, {"A.DAT", "b.dat", "data1.dat", "data12.dat"}},
        {"C:\\DIR\\DATA?.DAT", 0, {"data1.dat"}},
        {"C:\\DIR\\DATA??.DAT", 0, {"data1.dat", "data12.dat"}},
        {"C:\\DIR\\*", 0, {"install", "Z"}},
        {"C:\\DIR\\*", kAttrDirectory, {"install", "SubDir", "Z"}},
        {"C:\\DIR\\INSTALL.*", 0, {"install", "INSTALL.INF"}},
        {"C:\\DIR\\install.inf", 0, {"INSTALL.INF"}},
        {"C:\\DIR\\SUBDIR", 0, {}},
        {"C:\\DIR\\SUBDIR", kAttrDirectory, {"SubDir"}},
        {"C:\\DIR\\*.D", kAttrDirectory, {"other.d"}},
        {"C:\\DIR\\*.TEX", 0, {}},  // x.text is no 8.3 name
        {"C:\\DIR\\*.TXT", 0, {"readme.txt"}},
        {"C:\\DIR\\NOSUCH.*", 0, {}},
        {"C:\\NOSUCH\\*.*", 0, {}},
        {"C:\\DIR\\", 0, {}},
        {"C:\\DIR\\*.*", kAttrLabel, {}},
        {"C:*.*", kAttrDirectory, {"Dir"}},
        {"*.*", kAttrDirectory, {"Dir"}},
        {"\\*.*", kAttrDirectory, {"Dir"}},
        {"C:\\DIR\\SUBDIR\\*.*", kAttrDirectory, {}},
    };
    for (const ListCase& lc : cases) {
        SCOPED_TRACE(std::string(lc.pattern) + " " + std::to_string(lc.attrib));
        EXPECT_EQ(List(lc.pattern, lc.attrib), lc.names);
    }
}

TEST_F(ListingTest, RelativePatternsTakeTheWorkingDirectory) {
    ASSERT_TRUE(ChangeDirectory("C:\\DIR"));
    EXPECT_EQ(List("*.DAT", 0), (Names{"A.DAT", "b.dat", "data1.dat", "data12.dat"}));
    EXPECT_EQ(List("C:*.INF", 0), (Names{"INSTALL.INF"}));
    EXPECT_EQ(List("SUBDIR\\..\\*.EXE", 0), (Names{"Setup.EXE"}));
}

TEST_F(ListingTest, FailuresSetNotFound) {
    FindData data;
    EXPECT_EQ(FindFirst("C:\\DIR\\*.XYZ", 0, data), -1);
    EXPECT_EQ(LastError(), Error::NotFound);
    EXPECT_EQ(FindNext(data), -1);
    EXPECT_EQ(FindFirst("C:\\DIR\\INSTALL.INF", 0, data), 0);
    EXPECT_EQ(FindNext(data), -1);
    EXPECT_EQ(LastError(), Error::NotFound);
    EXPECT_EQ(FindNext(data), -1);
    FindData fresh;
    // A record that no search has filled must report the end as well.
    EXPECT_EQ(FindNext(fresh), -1);
    EXPECT_EQ(FindFirst("Q:\\*.*", 0, data), -1);
    EXPECT_EQ(LastError(), Error::BadDrive);
}

TEST_F(ListingTest, ACopiedSearchRecordGoesOnByItself) {
    FindData data;
    ASSERT_EQ(FindFirst("C:\\DIR\\*.DAT", 0, data), 0);
    EXPECT_EQ(data.name, "A.DAT");
    // The position belongs to the record: the copy stays at A.DAT while the original moves on to
    // data1.dat, and its own next name is still b.dat.
    FindData copy = data;
    ASSERT_EQ(FindNext(data), 0);
    EXPECT_EQ(data.name, "b.dat");
    ASSERT_EQ(FindNext(data), 0);
    EXPECT_EQ(data.name, "data1.dat");
    ASSERT_EQ(FindNext(copy), 0);
    EXPECT_EQ(copy.name, "b.dat");
    ASSERT_EQ(FindNext(data), 0);
    EXPECT_EQ(data.name, "data12.dat");
    EXPECT_EQ(FindNext(data), -1);
    ASSERT_EQ(FindNext(copy), 0);
    EXPECT_EQ(copy.name, "data1.dat");
}

TEST_F(ListingTest, EntriesCarryAttributesSizeAndDosTime) {
    WriteHostFile(c() / "Dir" / "b.dat", std::string(1234, 'b'));
    fs::permissions(c() / "Dir" / "b.dat",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // 14 March 1995, 13:45:30 local time.
    struct tm when {};
    when.tm_year = 95;
    when.tm_mon = 2;
    when.tm_mday = 14;
    when.tm_hour = 13;
    when.tm_min = 45;
    when.tm_sec = 30;
    // Lets the C library decide whether summer time applied on that day.
    when.tm_isdst = -1;
    time_t stamp = mktime(&when);
    struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
    // Set after the write above, which would otherwise stamp the file with the present. The second
    // of the two times is the modification time.
    ASSERT_EQ(utimensat(AT_FDCWD, (c() / "Dir" / "b.dat").c_str(), times, 0), 0);

    FindData data;
    ASSERT_EQ(FindFirst("C:\\DIR\\B.DAT", 0, data), 0);
    EXPECT_EQ(data.name, "b.dat");
    EXPECT_EQ(data.attrib, kAttrReadOnly);
    EXPECT_EQ(data.size, 1234u);
    // The year counts from 1980, so the fields are 15, 3 and 14, which pack to 7680 + 96 + 14 =
    // 7790.
    EXPECT_EQ(data.date, ((1995 - 1980) << 9) | (3 << 5) | 14);
    // Seconds are stored halved: 30 becomes 15.
    EXPECT_EQ(data.time, (13 << 11) | (45 << 5) | 15);
    ASSERT_EQ(FindFirst("C:\\DIR\\SUBDIR", kAttrDirectory, data), 0);
    EXPECT_EQ(data.attrib, kAttrDirectory);
    EXPECT_EQ(data.size, 0u);
}

TEST_F(ListingTest, DatesBeforeTheDosEpochAreClamped) {
    struct timespec times[2] = {{0, 0}, {0, 0}};  // 1970
    ASSERT_EQ(utimensat(AT_FDCWD, (c() / "Dir" / "Z").c_str(), times, 0), 0);
    FindData data;
    ASSERT_EQ(FindFirst("C:\\DIR\\Z", 0, data), 0);
    // 1 January 1980 packs to year 0, month 1, day 1, which is 33; the time becomes midnight.
    EXPECT_EQ(data.date, (1 << 5) | 1);
    EXPECT_EQ(data.time, 0);
}

TEST_F(ListingTest, SizesAboveFourGigabytesSaturate) {
    fs::path big = c() / "Dir" / "BIG.DAT";
    WriteHostFile(big, "");
    std::error_code ec;
    // The size is 4 GB plus 16 bytes, so cutting it to 32 bits would give 16 instead of the
    // largest value.
    fs::resize_file(big, 0x100000010ull, ec);  // sparse
    if (ec) {
        GTEST_SKIP() << "the host cannot make a sparse file of 4 GB";
    }
    FindData data;
    ASSERT_EQ(FindFirst("C:\\DIR\\BIG.DAT", 0, data), 0);
    EXPECT_EQ(data.size, 0xFFFFFFFFu);
}

TEST_F(ListingTest, ASearchListsTheDirectoryAsItWasWhenItStarted) {
    // Deleting while walking (as emptying a directory does) neither skips nor repeats names.
    FindData data;
    Names seen;
    for (int rc = FindFirst("C:\\DIR\\*.*", 0, data); rc == 0; rc = FindNext(data)) {
        seen.push_back(data.name);
        EXPECT_TRUE(Remove("C:\\DIR\\" + data.name)) << data.name;
    }
    // The nine names that can be listed, each seen once although the directory shrank at every
    // step.
    EXPECT_EQ(seen.size(), 9u);
    EXPECT_EQ(List("C:\\DIR\\*.*", 0), Names{});
}

}  // namespace
}  // namespace dos::testing
