// The diskette changer: drives holding one diskette out of a list and empty drives.
#include <array>

#include "tests/platform_dos/dos_fixture.h"

namespace dos::testing {
namespace {

class DisketteTest : public DosTest {
  protected:
    // Does not call DosTest::SetUp, so the machine is built once, here. C: is still there, because
    // Start adds it when the config does not map it.
    void SetUp() override {
        WriteHostFile(dir("disk1") / "DISK1.TXT", "one");
        WriteHostFile(dir("disk1") / "Sub" / "F.TXT", "f");
        WriteHostFile(dir("disk2") / "DISK2.TXT", "two");
        Config config;
        config.floppies['A'].diskettes = {dir("disk1"), dir("disk2")};
        config.floppies['B'];  // a drive with no diskettes at all
        Start(std::move(config));
    }
};

TEST_F(DisketteTest, TheFirstDisketteIsInsertedAtStart) {
    EXPECT_TRUE(fsys().IsDisketteDrive('A'));
    EXPECT_TRUE(fsys().IsDisketteDrive('a'));
    EXPECT_FALSE(fsys().IsDisketteDrive('C'));
    EXPECT_EQ(fsys().DisketteCount('A'), 2);
    EXPECT_EQ(fsys().InsertedDiskette('A'), 0);
    EXPECT_EQ(ReadDosFile("A:\\DISK1.TXT"), "one");
    EXPECT_EQ(ReadDosFile("A:\\DISK2.TXT"), "<missing>");
    // Drive numbers count from 1 for A:.
    EXPECT_TRUE(DriveExists(1));
}

TEST_F(DisketteTest, ChangingTheDiskette) {
    // Moves A: off its root, so that the FullPath check below can tell a reset directory from one
    // that never changed.
    ASSERT_TRUE(ChangeDirectory("A:\\SUB"));
    File open(Open("A:\\DISK1.TXT", kRead));
    ASSERT_TRUE(open);
    ASSERT_TRUE(fsys().InsertDiskette('a', 1));
    EXPECT_EQ(fsys().InsertedDiskette('A'), 1);
    EXPECT_EQ(ReadDosFile("A:\\DISK2.TXT"), "two");
    EXPECT_EQ(ReadDosFile("A:\\DISK1.TXT"), "<missing>");
    EXPECT_EQ(*FullPath("A:X"), "A:\\X");  // a new diskette starts at its root
    // A file opened before the change is still the old diskette's file.
    std::array<std::byte, 8> buffer{};
    EXPECT_EQ(Read(open.get(), buffer), 3);

    // With two diskettes the indices are 0 and 1, and -1 empties the drive, so 2 and -2 lie just
    // outside. C: is a hard disk and Q: is not mapped. None of the refused calls moves diskette 1
    // out of A:.
    EXPECT_FALSE(fsys().InsertDiskette('A', 2));
    EXPECT_FALSE(fsys().InsertDiskette('A', -2));
    EXPECT_FALSE(fsys().InsertDiskette('C', 0));
    EXPECT_FALSE(fsys().InsertDiskette('Q', 0));
    EXPECT_EQ(fsys().InsertedDiskette('A'), 1);
    EXPECT_EQ(fsys().InsertedDiskette('C'), -1);
}

TEST_F(DisketteTest, AnEmptyDriveFindsNoFiles) {
    // A: is emptied by hand while B: never had a diskette; both must behave alike.
    ASSERT_TRUE(fsys().InsertDiskette('A', -1));
    for (char drive : {'A', 'B'}) {
        SCOPED_TRACE(drive);
        std::string root{drive, ':', '\\'};
        // The letter becomes a number from 1: 'B' - 'A' + 1 is 2. An empty drive still exists.
        EXPECT_TRUE(DriveExists(drive - 'A' + 1));
        EXPECT_EQ(fsys().InsertedDiskette(drive), -1);
        EXPECT_EQ(Open(root + "DISK1.TXT", kRead), kNoHandle);
        EXPECT_EQ(LastError(), Error::NotFound);
        EXPECT_EQ(Create(root + "NEW.TXT"), kNoHandle);
        EXPECT_FALSE(Exists(root + "DISK1.TXT"));
        EXPECT_FALSE(IsDirectory(root));
        EXPECT_FALSE(MakeDirectory(root + "DIR"));
        FindData data;
        EXPECT_EQ(FindFirst(root + "*.*", kAttrDirectory, data), -1);
        EXPECT_EQ(LastError(), Error::NotFound);
        EXPECT_EQ(FreeSpace(drive - 'A' + 1), 0u);
        EXPECT_FALSE(HostPath(root).has_value());
        // The host file is still there, but no DOS path leads to it while its diskette is out.
        EXPECT_FALSE(DosPathOf(dir("disk1") / "DISK1.TXT").has_value());
    }
    ASSERT_TRUE(fsys().InsertDiskette('A', 0));
    EXPECT_EQ(ReadDosFile("A:\\DISK1.TXT"), "one");
    EXPECT_EQ(DosPathOf(dir("disk1") / "DISK1.TXT"), "A:\\DISK1.TXT");
}

TEST_F(DosTest, TheCurrentFileSystemNests) {
    EXPECT_TRUE(machine::HasCurrent());
    FileSystem& outer = machine::Current().files();
    {
        Config config;
        config.drives['D'] = dir("inner");
        // Built without Start, so nothing adds C:. Only D: is mapped: drive 4 exists and drive 3
        // does not. The machine is current until the end of this scope.
        vt::testing::TestMachine inner({.drives = std::move(config)});
        EXPECT_EQ(&machine::Current().files(), &inner.files());
        EXPECT_TRUE(DriveExists(4));
        EXPECT_FALSE(DriveExists(3));
    }
    // Compared by address: the end of the inner machine must make the very same outer one current
    // again.
    EXPECT_EQ(&machine::Current().files(), &outer);
    EXPECT_TRUE(DriveExists(3));
}

}  // namespace
}  // namespace dos::testing
