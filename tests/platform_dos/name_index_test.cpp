// Names found in another spelling through each directory's index of its names: changes made
// beside the drive (as by another process) are seen, the drive's own changes keep the index
// true, and a name that is not there is a miss that reads no directory.
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

#include <chrono>
#include <thread>

#include "platform/dos/host_name_index.h"
#include "tests/platform_dos/dos_fixture.h"

namespace dos::testing {
namespace {

class NameIndexTest : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        fs::create_directories(c() / "Dir");
    }
    fs::path host(std::string_view name) const { return c() / "Dir" / name; }

    // Waits, when the host keeps coarse change times, until a change made now gets a time of
    // its own and not that of the drive's last look at the directory (at most a tick).
    void LetTheClockMove() const {
        struct stat st {};
        ASSERT_EQ(::stat((c() / "Dir").c_str(), &st), 0);
        for (int i = 0; i < 1000; ++i) {
            struct timespec now {};
            ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
            if (now.tv_sec > st.st_ctim.tv_sec ||
                (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec)) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    // Reads the index of C:\DIR where it was read in the tick of the directory's last change,
    // so that what follows starts from an index that is trusted.
    void SettleIndex() const {
        LetTheClockMove();
        EXPECT_FALSE(Exists("C:\\DIR\\NOSUCH.NAM"));
    }
};

TEST_F(NameIndexTest, ANameMadeBesideTheDriveIsFoundOnceTheDirectoryChanged) {
    EXPECT_FALSE(Exists("C:\\DIR\\FOO.TXT"));  // the index is read here
    LetTheClockMove();
    WriteHostFile(host("Foo.txt"), "made beside");
    EXPECT_TRUE(Exists("C:\\DIR\\FOO.TXT"));
    EXPECT_EQ(ReadDosFile("C:\\DIR\\foo.TXT"), "made beside");
}

TEST_F(NameIndexTest, ANameRemovedOrRenamedBesideTheDriveIsGone) {
    WriteHostFile(host("Foo.txt"), "one");
    WriteHostFile(host("Two.txt"), "two");
    EXPECT_TRUE(Exists("C:\\DIR\\FOO.TXT"));
    EXPECT_TRUE(Exists("C:\\DIR\\TWO.TXT"));
    LetTheClockMove();
    fs::remove(host("Foo.txt"));
    fs::rename(host("Two.txt"), host("Three.txt"));
    EXPECT_FALSE(Exists("C:\\DIR\\FOO.TXT"));
    EXPECT_FALSE(Exists("C:\\DIR\\TWO.TXT"));
    EXPECT_EQ(ReadDosFile("C:\\DIR\\THREE.TXT"), "two");
}

TEST_F(NameIndexTest, ADirectoryPutInThePlaceOfAnotherIsReadAgain) {
    WriteHostFile(host("Old.txt"), "old");
    EXPECT_TRUE(Exists("C:\\DIR\\OLD.TXT"));
    fs::rename(c() / "Dir", c() / "Gone");
    WriteHostFile(host("New.txt"), "new");
    EXPECT_FALSE(Exists("C:\\DIR\\OLD.TXT"));
    EXPECT_EQ(ReadDosFile("C:\\DIR\\NEW.TXT"), "new");
}

TEST_F(NameIndexTest, TheDrivesOwnChangesKeepTheIndexWithoutReadingAgain) {
    WriteHostFile(host("Keep.txt"), "kept");
    EXPECT_TRUE(Exists("C:\\DIR\\KEEP.TXT"));
    SettleIndex();
    const uint64_t readings = detail::NameIndexReadings();
    {
        File made(Create("C:\\DIR\\MADE.TXT"));
        ASSERT_TRUE(made);
        ASSERT_EQ(Write(made.get(), Bytes("made")), 4);
    }
    EXPECT_TRUE(Rename("C:\\DIR\\KEEP.TXT", "C:\\DIR\\Moved.Txt"));
    EXPECT_TRUE(MakeDirectory("C:\\DIR\\SUB"));
    EXPECT_TRUE(Exists("C:\\DIR\\made.txt"));
    EXPECT_EQ(ReadDosFile("C:\\DIR\\MOVED.TXT"), "kept");
    EXPECT_FALSE(Exists("C:\\DIR\\KEEP.TXT"));
    EXPECT_TRUE(IsDirectory("C:\\DIR\\sub"));
    EXPECT_TRUE(Remove("C:\\DIR\\MADE.TXT"));
    EXPECT_TRUE(RemoveDirectory("C:\\DIR\\SUB"));
    EXPECT_FALSE(Exists("C:\\DIR\\Made.txt"));
    EXPECT_FALSE(IsDirectory("C:\\DIR\\Sub"));
    EXPECT_EQ(detail::NameIndexReadings(), readings);
    EXPECT_TRUE(fs::exists(host("Moved.Txt")));
    EXPECT_FALSE(fs::exists(host("MOVED.TXT")));
}

TEST_F(NameIndexTest, AMissReadsNoDirectory) {
    for (int i = 0; i < 200; ++i) {
        WriteHostFile(host("f" + std::to_string(i) + ".dat"), "x");
    }
    EXPECT_FALSE(Exists("C:\\DIR\\NONE.DAT"));
    SettleIndex();
    const uint64_t readings = detail::NameIndexReadings();
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(Exists("C:\\DIR\\G" + std::to_string(i) + ".DAT"));
        EXPECT_TRUE(Exists("C:\\DIR\\F" + std::to_string(i) + ".DAT"));
    }
    EXPECT_EQ(detail::NameIndexReadings(), readings);
}

TEST_F(NameIndexTest, TwoHostNamesOfOneDosNameGiveTheFirstInByteOrder) {
    // 'F' comes before 'f': Foo.txt is the one found, then fOO.txt once it is removed.
    WriteHostFile(host("fOO.txt"), "second");
    WriteHostFile(host("Foo.txt"), "first");
    EXPECT_EQ(ReadDosFile("C:\\DIR\\FOO.TXT"), "first");
    EXPECT_TRUE(Remove("C:\\DIR\\FOO.TXT"));
    EXPECT_FALSE(fs::exists(host("Foo.txt")));
    EXPECT_EQ(ReadDosFile("C:\\DIR\\FOO.TXT"), "second");
    // The name as written wins over the index's first.
    LetTheClockMove();
    WriteHostFile(host("FOO.TXT"), "exact");
    EXPECT_EQ(ReadDosFile("C:\\DIR\\FOO.TXT"), "exact");
}

// Processes forked from one machine share its descriptors: each reads the directory for its
// own index without moving the others' place in it.
TEST_F(NameIndexTest, ProcessesForkedFromOneMachineEachFindTheOtherSpelling) {
    for (int i = 0; i < 2000; ++i) {
        WriteHostFile(host("f" + std::to_string(i) + ".dat"), "");
    }
    WriteHostFile(host("Wanted.txt"), "found");
    EXPECT_TRUE(Exists("C:\\DIR\\F0.DAT"));  // the directory is entered before the fork
    constexpr int kProcesses = 8;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Each round changes the directory beside the drive, so that every lookup in
            // another spelling reads it again, while the other processes read it too.
            bool all = true;
            for (int round = 0; round < 20; ++round) {
                WriteHostFile(host("p" + std::to_string(p) + "r" + std::to_string(round)), "");
                all = all && Exists("C:\\DIR\\F" + std::to_string(1999 - round) + ".DAT");
            }
            ::_exit(all && ReadDosFile("C:\\DIR\\WANTED.TXT") == "found" ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// The names a search of C:\DIR lists, in the order it lists them.
std::vector<std::string> Listed() {
    std::vector<std::string> names;
    FindData found;
    for (int r = FindFirst("C:\\DIR\\*.*", kAttrDirectory, found); r == 0; r = FindNext(found)) {
        names.push_back(found.name);
    }
    return names;
}

TEST_F(NameIndexTest, SearchesListWhatTheDirectoryHoldsNowInNameOrder) {
    WriteHostFile(host("b.txt"), "b");
    WriteHostFile(host("A.TXT"), "a");
    WriteHostFile(host("a.txt"), "a2");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"A.TXT", "a.txt", "b.txt"}));
    SettleIndex();
    const uint64_t readings = detail::NameIndexReadings();
    ASSERT_TRUE(File(Create("C:\\DIR\\C.TXT")));
    ASSERT_TRUE(MakeDirectory("C:\\DIR\\SUB"));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"A.TXT", "a.txt", "b.txt", "C.TXT", "SUB"}));
    EXPECT_EQ(detail::NameIndexReadings(), readings);
    LetTheClockMove();
    fs::remove(host("a.txt"));
    WriteHostFile(host("Beside.txt"), "beside");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"A.TXT", "b.txt", "Beside.txt", "C.TXT", "SUB"}));
}

}  // namespace
}  // namespace dos::testing
