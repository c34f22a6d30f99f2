// Operations on names: the read-only attribute, access tests, delete, rename against replace,
// and directories.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/platform_dos/dos_fixture.h"

namespace dos::testing {
namespace {

// True if owner, group or others may write; a file with mode 0444 gives false.
bool HasWriteBits(const fs::path& p) {
    return (fs::status(p).permissions() & (fs::perms::owner_write | fs::perms::group_write |
                                           fs::perms::others_write)) != fs::perms::none;
}

TEST_F(DosTest, ReadOnlyFilesRefuseWritingAndRemoval) {
    WriteHostFile(c() / "Locked.Dat", "keep");
    // The DOS name finds the host file whatever its case. On the host the attribute shows as write
    // permission missing for all three classes.
    ASSERT_TRUE(SetReadOnly("C:\\LOCKED.DAT", true));
    EXPECT_FALSE(HasWriteBits(c() / "Locked.Dat"));
    EXPECT_TRUE(IsReadOnly("C:\\LOCKED.DAT"));

    // Truncating changes the file, so even kRead with kTruncate is refused, although plain reading
    // works below.
    for (unsigned flags : {unsigned{kWrite}, unsigned{kReadWrite}, kRead | kTruncate,
                           kReadWrite | kCreate | kTruncate}) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(Open("C:\\LOCKED.DAT", flags), kNoHandle);
        EXPECT_EQ(LastError(), Error::Denied);
    }
    EXPECT_EQ(Create("C:\\locked.dat"), kNoHandle);
    EXPECT_EQ(LastError(), Error::Denied);
    EXPECT_FALSE(Remove("C:\\LOCKED.DAT"));
    EXPECT_EQ(LastError(), Error::Denied);
    // Mode 0 asks whether the file exists, 4 for reading, 2 for writing and 6 for both. 6 fails
    // here because of its writing half.
    EXPECT_EQ(Access("C:\\LOCKED.DAT", 0), 0);
    EXPECT_EQ(Access("C:\\LOCKED.DAT", 4), 0);
    EXPECT_EQ(Access("C:\\LOCKED.DAT", 2), -1);
    EXPECT_EQ(Access("C:\\LOCKED.DAT", 6), -1);
    // The refused opens must not have cut the file before failing; it is checked through DOS and
    // on the host.
    EXPECT_EQ(ReadDosFile("C:\\LOCKED.DAT"), "keep");
    EXPECT_EQ(ReadHostFile(c() / "Locked.Dat"), "keep");

    // Taking the attribute off is enough to make the same Remove succeed.
    ASSERT_TRUE(SetReadOnly("C:\\LOCKED.DAT", false));
    EXPECT_FALSE(IsReadOnly("C:\\LOCKED.DAT"));
    EXPECT_EQ(Access("C:\\LOCKED.DAT", 6), 0);
    EXPECT_TRUE(Remove("C:\\LOCKED.DAT"));
    EXPECT_FALSE(fs::exists(c() / "Locked.Dat"));
}

TEST_F(DosTest, AccessModes) {
    WriteHostFile(c() / "F.TXT", "f");
    fs::create_directories(c() / "D");
    EXPECT_EQ(Access("C:\\F.TXT", 0), 0);
    EXPECT_EQ(Access("C:\\D", 0), 0);
    EXPECT_EQ(Access("C:\\F.TXT", 6), 0);
    EXPECT_EQ(Access("C:\\NONE", 0), -1);
    EXPECT_EQ(LastError(), Error::NotFound);
    // Mode 1 is none of the modes known here and is refused as Invalid, even though the file
    // exists.
    EXPECT_EQ(Access("C:\\F.TXT", 1), -1);
    EXPECT_EQ(LastError(), Error::Invalid);
    EXPECT_TRUE(Exists("c:\\f.txt"));
    EXPECT_TRUE(IsDirectory("C:\\D"));
    EXPECT_TRUE(IsDirectory("C:\\"));
    EXPECT_FALSE(IsDirectory("C:\\F.TXT"));
    EXPECT_FALSE(IsDirectory("C:\\NONE"));
    // A missing name gives false, the same answer as a writable file.
    EXPECT_FALSE(IsReadOnly("C:\\NONE"));
    EXPECT_FALSE(SetReadOnly("C:\\NONE", true));
    EXPECT_EQ(LastError(), Error::NotFound);
}

TEST_F(DosTest, RenameRefusesAnExistingTargetReplaceDoesNot) {
    WriteHostFile(c() / "Old.Dat", "old");
    WriteHostFile(c() / "New.Dat", "new");
    // A refused rename must leave both files as they were.
    EXPECT_FALSE(Rename("C:\\NEW.DAT", "C:\\OLD.DAT"));
    EXPECT_EQ(LastError(), Error::Exists);
    EXPECT_EQ(ReadHostFile(c() / "Old.Dat"), "old");
    EXPECT_EQ(ReadHostFile(c() / "New.Dat"), "new");

    ASSERT_TRUE(Replace("C:\\NEW.DAT", "C:\\old.dat"));
    EXPECT_EQ(ReadHostFile(c() / "Old.Dat"), "new");  // the host spelling of the target stays
    EXPECT_FALSE(fs::exists(c() / "New.Dat"));
    // On a host that tells case apart, a second file spelled like the DOS argument would show up
    // here.
    EXPECT_FALSE(fs::exists(c() / "old.dat"));

    // Unlike Replace over an existing file, a rename gives the host file the spelling of the new
    // name.
    ASSERT_TRUE(Rename("C:\\OLD.DAT", "C:\\Moved.Dat"));
    EXPECT_EQ(ReadHostFile(c() / "Moved.Dat"), "new");
    EXPECT_FALSE(Rename("C:\\OLD.DAT", "C:\\X.DAT"));
    EXPECT_EQ(LastError(), Error::NotFound);
    // The missing directory of the target is reported, not made.
    EXPECT_FALSE(Rename("C:\\MOVED.DAT", "C:\\NODIR\\X.DAT"));
    EXPECT_EQ(LastError(), Error::NotFound);

    // Only the case of the name changes.
    ASSERT_TRUE(Rename("C:\\MOVED.DAT", "C:\\MOVED.DAT"));
    // The target found is the source itself, so this is not refused with Exists, and the host file
    // takes the new spelling.
    EXPECT_EQ(ReadHostFile(c() / "MOVED.DAT"), "new");
    EXPECT_FALSE(fs::exists(c() / "Moved.Dat"));
}

// The open descriptors of this process.
std::size_t OpenDescriptors() {
    // The iterator's own descriptor is counted too. It is in every count alike, so only
    // differences between two counts mean anything.
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(DosTest, ReplaceHoldingKeepsEachReplacedFileUntilReleased) {
    for (int i = 0; i < 20; ++i) {
        WriteHostFile(c() / ("OLD" + std::to_string(i) + ".DAT"), "old");
        WriteHostFile(c() / ("NEW" + std::to_string(i) + ".DAT"), "new");
    }
    // Taken before the first Replace, as the base for the counts below.
    const std::size_t before = OpenDescriptors();
    HeldFiles held;
    for (int i = 0; i < 20; ++i) {
        // Each replaced file is kept open in held, which costs one descriptor.
        ASSERT_TRUE(Replace("C:\\NEW" + std::to_string(i) + ".DAT",
                            "C:\\OLD" + std::to_string(i) + ".DAT", held));
    }
    // A missing target and a failed replace hold nothing.
    WriteHostFile(c() / "A.DAT", "a");
    // B.DAT does not exist yet, so nothing is replaced. It is then made read-only, so that the
    // next Replace onto it fails.
    EXPECT_TRUE(Replace("C:\\A.DAT", "C:\\B.DAT", held));
    WriteHostFile(c() / "A.DAT", "a");
    ASSERT_TRUE(SetReadOnly("C:\\B.DAT", true));
    EXPECT_FALSE(Replace("C:\\A.DAT", "C:\\B.DAT", held));
    // 20 from the loop and none from the two calls after it.
    EXPECT_EQ(OpenDescriptors(), before + 20);
    // On return the descriptors are closed, with no waiting needed.
    held.ReleaseTogether();
    EXPECT_EQ(OpenDescriptors(), before);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(ReadHostFile(c() / ("OLD" + std::to_string(i) + ".DAT")), "new");
        EXPECT_FALSE(fs::exists(c() / ("NEW" + std::to_string(i) + ".DAT")));
    }
    // Released in the background, they are all released once the next release has begun.
    for (int i = 0; i < 3; ++i) {
        WriteHostFile(c() / ("NEW" + std::to_string(i) + ".DAT"), "newer");
        ASSERT_TRUE(Replace("C:\\NEW" + std::to_string(i) + ".DAT",
                            "C:\\OLD" + std::to_string(i) + ".DAT", held));
    }
    // No count is taken between these two calls, because the release in the background may or may
    // not be over there.
    held.ReleaseInBackground();
    held.ReleaseTogether();
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(ReadHostFile(c() / "OLD2.DAT"), "newer");
}

// A replaced file is kept, under the name of the file that took its place, only where it can
// be written over as a new file in that place would be; otherwise it is replaced as ever.
TEST_F(DosTest, ReplaceKeepsOnlyAFileThatCanBeWrittenOverAsANewOne) {
    struct Case {
        const char* name;
        std::function<bool(const fs::path& old)> prepare;  // false: the host cannot, skipped
        bool kept;
    };
    const std::vector<Case> cases = {
        {"a file of its own", [](const fs::path&) { return true; }, true},
        {"a file of other access",
         [](const fs::path& old) { return ::chmod(old.c_str(), 0600) == 0; }, true},
        {"a file with a second name",
         [](const fs::path& old) {
             // A second name still leads to the old contents, so writing over the file would
             // change what that name shows.
             return ::link(old.c_str(), (old.string() + ".2").c_str()) == 0;
         },
         false},
        {"a file with an extended attribute",
         [](const fs::path& old) { return ::setxattr(old.c_str(), "user.mark", "1", 1, 0) == 0; },
         false},
        {"a file of another owner",
         [](const fs::path& old) {
             // Only root can give a file away; for other users chown is not even tried and the
             // case is skipped.
             return ::geteuid() == 0 && ::chown(old.c_str(), 4321, 4321) == 0;
         },
         false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& test = cases[i];
        SCOPED_TRACE(test.name);
        const std::string name = "Old" + std::to_string(i) + ".Dat";
        const fs::path old = c() / name;
        // The new file lies in a directory of its own, so a kept file has to move from the root of
        // C: into SUB with the case's number.
        const fs::path fresh = c() / ("Sub" + std::to_string(i)) / "NEW.DAT";
        const std::string dosFresh = "C:\\SUB" + std::to_string(i) + "\\NEW.DAT";
        WriteHostFile(old, "old");
        WriteHostFile(fresh, "new");
        // Differs from the 0600 one case gives the old file, so the access check below shows whose
        // mode the kept file has.
        ASSERT_EQ(::chmod(fresh.c_str(), 0640), 0);
        if (!test.prepare(old)) {
            continue;  // not to be made on this host
        }
        // Noted before the Replace, since afterwards this name leads to the old file or to none.
        struct stat freshStat {};
        ASSERT_EQ(::stat(fresh.c_str(), &freshStat), 0);
        HeldFiles held;
        // Starts as the wrong answer, so a Replace that does not set it fails the check.
        bool kept = !test.kept;
        ASSERT_TRUE(Replace(dosFresh, "C:\\" + name, held, kept));
        EXPECT_EQ(kept, test.kept);
        struct stat replaced {};
        ASSERT_EQ(::stat(old.c_str(), &replaced), 0);
        // The same inode shows that the new file itself was moved into place and its contents were
        // not copied.
        EXPECT_EQ(replaced.st_ino, freshStat.st_ino);
        EXPECT_EQ(ReadHostFile(old), "new");
        if (test.kept) {
            // When the file is kept, the two have traded places: the old contents now lie under
            // the name of the new file.
            EXPECT_EQ(ReadHostFile(fresh), "old");
            struct stat keptStat {};
            ASSERT_EQ(::stat(fresh.c_str(), &keptStat), 0);
            // The mask drops the file type from st_mode and leaves the permission bits.
            EXPECT_EQ(keptStat.st_mode & 07777, 0640u);  // the access of the file in its place
            EXPECT_EQ(keptStat.st_nlink, 1u);
        } else {
            EXPECT_FALSE(fs::exists(fresh));
        }
        // Only the case with the second name makes this file.
        if (fs::exists(old.string() + ".2")) {
            EXPECT_EQ(ReadHostFile(old.string() + ".2"), "old");  // the other name keeps it
        }
        // Both directories of the Replace can be flushed: this one here and the root after the
        // loop.
        EXPECT_TRUE(FlushDirectory("C:\\SUB" + std::to_string(i)));
    }
    EXPECT_TRUE(FlushDirectory("C:\\"));
    // The name exists but is a file, which counts as a directory not found.
    EXPECT_FALSE(FlushDirectory("C:\\OLD0.DAT"));
    EXPECT_EQ(LastError(), Error::NotFound);
}

TEST_F(DosTest, ReplaceRefusesReadOnlyTargetsAndDirectories) {
    WriteHostFile(c() / "A.DAT", "a");
    WriteHostFile(c() / "B.DAT", "b");
    fs::create_directories(c() / "Dir");
    ASSERT_TRUE(SetReadOnly("C:\\B.DAT", true));
    EXPECT_FALSE(Replace("C:\\A.DAT", "C:\\B.DAT"));
    EXPECT_EQ(LastError(), Error::Denied);
    EXPECT_EQ(ReadHostFile(c() / "B.DAT"), "b");
    // A directory is not replaced by a file, even when it is empty as here.
    EXPECT_FALSE(Replace("C:\\A.DAT", "C:\\DIR"));
    EXPECT_EQ(LastError(), Error::Denied);
    // The other way round, a directory does not take the place of a file.
    EXPECT_FALSE(Replace("C:\\DIR", "C:\\A.DAT"));
    EXPECT_EQ(ReadHostFile(c() / "A.DAT"), "a");
    // A missing target is a plain rename.
    EXPECT_TRUE(Replace("C:\\A.DAT", "C:\\C.DAT"));
    EXPECT_EQ(ReadHostFile(c() / "C.DAT"), "a");
}

TEST_F(DosTest, RenameAcrossDrivesFails) {
    WriteHostFile(c() / "A.DAT", "a");
    Config config;
    config.drives['D'] = dir("d");
    // Builds a new machine over the same temporary directory, so A.DAT, written before, is still
    // on C:.
    Start(std::move(config));
    EXPECT_FALSE(Rename("C:\\A.DAT", "D:\\A.DAT"));
    EXPECT_EQ(LastError(), Error::NotSameDevice);
    // Replace does not fall back on copying to the other drive either, and the source stays where
    // it was.
    EXPECT_FALSE(Replace("C:\\A.DAT", "D:\\A.DAT"));
    EXPECT_TRUE(fs::exists(c() / "A.DAT"));
}

TEST_F(DosTest, RenameMovesDirectories) {
    WriteHostFile(c() / "Dir" / "F.TXT", "f");
    // The directory moves with what is in it, so its file is found under the new path.
    ASSERT_TRUE(Rename("C:\\DIR", "C:\\OTHER"));
    EXPECT_EQ(ReadDosFile("C:\\OTHER\\F.TXT"), "f");
}

TEST_F(DosTest, MakeAndRemoveDirectories) {
    ASSERT_TRUE(MakeDirectory("C:\\App"));
    EXPECT_TRUE(fs::is_directory(c() / "App"));
    // Differs from the existing directory only in case, which makes it the same DOS name.
    EXPECT_FALSE(MakeDirectory("C:\\APP"));
    EXPECT_EQ(LastError(), Error::Exists);
    // Only the last part of the path is made; a missing parent is an error.
    EXPECT_FALSE(MakeDirectory("C:\\NONE\\SUB"));
    EXPECT_EQ(LastError(), Error::NotFound);
    WriteHostFile(c() / "App" / "F.TXT", "f");
    // A directory that is not empty is kept, together with its contents.
    EXPECT_FALSE(RemoveDirectory("C:\\APP"));
    EXPECT_EQ(LastError(), Error::Denied);
    // Each call refuses the other's kind: RemoveDirectory a file, and Remove a directory.
    EXPECT_FALSE(RemoveDirectory("C:\\APP\\F.TXT"));
    EXPECT_FALSE(Remove("C:\\APP"));
    EXPECT_EQ(LastError(), Error::Denied);
    ASSERT_TRUE(Remove("C:\\APP\\F.TXT"));
    // The directory is empty by now, so being the working directory is the only reason left for
    // the refusal below.
    ASSERT_TRUE(ChangeDirectory("C:\\APP"));
    EXPECT_FALSE(RemoveDirectory("C:\\APP"));  // the working directory stays
    ASSERT_TRUE(ChangeDirectory("C:\\"));
    EXPECT_TRUE(RemoveDirectory("c:\\app"));
    EXPECT_FALSE(fs::exists(c() / "App"));
    EXPECT_FALSE(RemoveDirectory("C:\\APP"));
    EXPECT_EQ(LastError(), Error::NotFound);
}

TEST_F(DosTest, AWriteProtectedHostDirectoryIsOnlyRead) {
    // A hard-disk drive and a diskette drive over host directories, both only read.
    fs::path d = dir("d"), a = dir("a");
    // Filled directly on the host before the machine starts. The host permissions are not touched,
    // so the refusals come from writeProtected alone.
    for (const fs::path& root : {d, a}) {
        WriteHostFile(root / "README.TXT", "read me");
        WriteHostFile(root / "SETUP.EXE", "setup");
        fs::create_directories(root / "DATA");
    }
    Config config;
    config.drives['D'] = d;
    config.floppies['A'].diskettes = {a};
    config.writeProtected = {'A', 'D'};
    Start(std::move(config));
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas capture nothing and get the drive as an
        // argument. Each returns true if the change went through.
        bool (*change)(char drive);
    };
    const Case cases[] = {
        {"create",
         [](char x) {
             return Open(std::string(1, x) + ":\\NEW.TXT", kReadWrite | kCreate) != kNoHandle;
         }},
        {"open to write",
         [](char x) { return Open(std::string(1, x) + ":\\README.TXT", kWrite) != kNoHandle; }},
        {"truncate",
         [](char x) {
             return Open(std::string(1, x) + ":\\README.TXT", kRead | kTruncate) != kNoHandle;
         }},
        {"remove", [](char x) { return Remove(std::string(1, x) + ":\\README.TXT"); }},
        {"rename",
         [](char x) {
             return Rename(std::string(1, x) + ":\\README.TXT", std::string(1, x) + ":\\B.TXT");
         }},
        {"replace",
         [](char x) {
             return Replace(std::string(1, x) + ":\\README.TXT",
                            std::string(1, x) + ":\\SETUP.EXE");
         }},
        {"make a directory", [](char x) { return MakeDirectory(std::string(1, x) + ":\\NEWDIR"); }},
        {"remove a directory",
         [](char x) { return RemoveDirectory(std::string(1, x) + ":\\DATA"); }},
        {"read-only attribute",
         [](char x) { return SetReadOnly(std::string(1, x) + ":\\README.TXT", true); }},
    };
    for (char drive : {'A', 'D'}) {
        // In this loop c is the case and hides the fixture's c().
        for (const Case& c : cases) {
            // As each change is refused, the cases do not disturb one another: README.TXT is still
            // there after "remove" and "rename".
            EXPECT_FALSE(c.change(drive)) << drive << ": " << c.what;
            // The error is WriteProtect and not the Denied of a read-only file, for the diskette
            // and the hard disk alike.
            EXPECT_EQ(LastError(), Error::WriteProtect) << drive << ": " << c.what;
        }
        EXPECT_EQ(ReadDosFile(std::string(1, drive) + ":\\README.TXT"), "read me");
    }
    // Looked at on the host as well, so that a change DOS reported as refused but made all the
    // same would show.
    for (const fs::path& root : {d, a}) {
        EXPECT_EQ(ReadHostFile(root / "README.TXT"), "read me");
        EXPECT_FALSE(fs::exists(root / "NEW.TXT"));
        EXPECT_FALSE(fs::exists(root / "NEWDIR"));
        EXPECT_TRUE(fs::is_directory(root / "DATA"));
    }
    // The other drives are written as ever.
    EXPECT_TRUE(MakeDirectory("C:\\NEWDIR"));
}

}  // namespace
}  // namespace dos::testing
