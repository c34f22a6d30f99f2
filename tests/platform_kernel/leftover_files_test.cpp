// Temporary files of a process that does not end by itself: a killed owner's go with the next
// run, a running owner's stay, an ending signal takes them along, and a file that took its final
// name is never touched.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "kernel_machine.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/leftover_list.h"
#include "tests/support/test_files.h"

namespace win {
namespace {

using testing_support::FreshHostDirectory;
using testing_support::KernelMachine;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

class LeftoverFiles : public KernelMachine {
  protected:
    void SetUp() override {
        runtime_ = FreshHostDirectory("run");
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        KernelMachine::SetUp();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(runtime_, ec);
    }

    std::filesystem::path Host(const std::string& dosPath) const {
        return dos::HostPath(dosPath).value_or(c_ / "missing");
    }

    // Runs `work` in a child that then waits until it is signalled; returns its pid once the
    // work is done.
    template <typename Work>
    pid_t StartOwner(Work work) {
        std::array<int, 2> ready{};
        std::array<int, 2> hold{};
        EXPECT_EQ(::pipe(ready.data()), 0);
        EXPECT_EQ(::pipe(hold.data()), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            work();
            char c = 1;
            (void)!::write(ready[1], &c, 1);
            (void)!::read(hold[0], &c, 1);  // until the test kills it
            ::_exit(0);
        }
        char c = 0;
        EXPECT_EQ(::read(ready[0], &c, 1), 1);
        for (int fd : {ready[0], ready[1], hold[0]}) {
            ::close(fd);
        }
        holds_.push_back(hold[1]);
        return pid;
    }
    static int Signalled(pid_t pid, int signal) {
        EXPECT_GT(pid, 0);  // never signal a process group or every process
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

    // What the owner made: its paths on the host.
    struct Made {
        std::filesystem::path partial, temp, directory, placed;
    };
    // Makes a partial file, a temporary file, a temporary directory with a file in it, and a
    // partial file renamed to its final name.
    void MakeEverything() {
        const std::optional<std::string> partial = CreatePartialFile("C:\\WORK\\OUT.DAT");
        const std::optional<std::string> temp = GetTempFileName(0, "SPC", 0);
        const std::optional<std::string> done = CreatePartialFile("C:\\WORK\\DONE.DAT");
        if (!partial || !temp || !done || !MakeTemporaryDirectory("C:\\TEMP\\~PCK0001") ||
            !dos::Replace(*done, "C:\\WORK\\DONE.DAT")) {
            ::_exit(1);
        }
        dos::File member(dos::Create("C:\\TEMP\\~PCK0001\\MEMBER.DAT"));
    }
    Made Expected() const {
        Made m;
        for (const auto& e : std::filesystem::directory_iterator(c_ / "WORK")) {
            const std::string name = e.path().filename().string();
            if (name.size() == 12 && name.substr(8) == ".$$$") {
                m.partial = e.path();
            }
        }
        for (const auto& e : std::filesystem::directory_iterator(c_ / "TEMP")) {
            if (e.path().filename().string().rfind("~SPC", 0) == 0) {
                m.temp = e.path();
            }
        }
        m.directory = c_ / "TEMP" / "~PCK0001";
        m.placed = c_ / "WORK" / "DONE.DAT";
        return m;
    }

    std::filesystem::path runtime_;
    std::vector<int> holds_;
};

TEST(PartialFileName, IsAValidShortNameThatCarriesItsOwner) {
    EXPECT_EQ(PartialFileName(0, 0), "~0000000.$$$");
    EXPECT_EQ(PartialFileName(4194304, 1295), "~2HWCGZZ.$$$");
    EXPECT_EQ(PartialFileName(36, 37), "~0001011.$$$");
    for (unsigned long owner : {1ul, 99999ul, 4194304ul}) {
        EXPECT_TRUE(dos::IsValidName83(PartialFileName(owner, 7))) << owner;
    }
}

TEST_F(LeftoverFiles, AKilledOwnersFilesGoWithTheNextRunAndARunningOwnersStay) {
    WriteHostFile(c_ / "WORK" / "USER.DAT", "the user's");
    const pid_t owner = StartOwner([this] { MakeEverything(); });
    const Made m = Expected();
    ASSERT_FALSE(m.partial.empty());
    ASSERT_FALSE(m.temp.empty());
    RemoveLeftoverFiles();  // the owner runs: nothing of it goes
    EXPECT_TRUE(std::filesystem::exists(m.partial));
    EXPECT_TRUE(std::filesystem::exists(m.temp));
    EXPECT_TRUE(std::filesystem::exists(m.directory / "MEMBER.DAT"));

    EXPECT_EQ(Signalled(owner, SIGKILL), SIGKILL);
    EXPECT_TRUE(std::filesystem::exists(m.partial));  // a kill removes nothing
    RemoveLeftoverFiles();
    EXPECT_FALSE(std::filesystem::exists(m.partial));
    EXPECT_FALSE(std::filesystem::exists(m.temp));
    EXPECT_FALSE(std::filesystem::exists(m.directory));
    // What took its final name, and what the owner never made, stay.
    EXPECT_TRUE(std::filesystem::exists(m.placed));
    EXPECT_EQ(ReadHostFile(c_ / "WORK" / "USER.DAT"), "the user's");
    EXPECT_TRUE(std::filesystem::is_empty(runtime_ / "vantrel-tools" / "partial"));
}

TEST_F(LeftoverFiles, AnEndingSignalTakesTheFilesAlong) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        std::filesystem::remove_all(c_ / "TEMP");
        std::filesystem::remove(c_ / "WORK" / "DONE.DAT");
        const pid_t owner = StartOwner([this] { MakeEverything(); });
        const Made m = Expected();
        ASSERT_FALSE(m.partial.empty());
        EXPECT_EQ(Signalled(owner, signal), signal);  // it still ends by the signal
        EXPECT_FALSE(std::filesystem::exists(m.partial));
        EXPECT_FALSE(std::filesystem::exists(m.temp));
        EXPECT_TRUE(std::filesystem::exists(m.placed));
        std::filesystem::remove(m.partial);
        RemoveLeftoverFiles();
        EXPECT_FALSE(std::filesystem::exists(m.directory));
    }
}

// A killed owner that had replaced WIN.INI: a name its list gives by device and inode (not a
// partial name, which only that owner makes) may by now hold a file of another run, even one
// that was given the very inode the owner's file had (here: the new WIN.INI itself, linked under
// that name). The next run must not take it.
TEST_F(LeftoverFiles, AKilledOwnersListNamesNoFileOfAnotherRun) {
    const pid_t owner = StartOwner([] {
        if (!WriteProfileString("Owner", "Key", "value") || !FlushProfile()) {
            ::_exit(1);
        }
    });
    EXPECT_EQ(Signalled(owner, SIGKILL), SIGKILL);
    const std::filesystem::path winIni = c_ / "WINDOWS" / "WIN.INI";
    ASSERT_EQ(ReadHostFile(winIni), "[Owner]\r\nKey=value\r\n");
    const std::string list =
        ReadHostFile(runtime_ / "vantrel-tools" / "partial" / std::to_string(owner));
    EXPECT_FALSE(list.empty());  // the owner listed what it made
    std::vector<std::filesystem::path> planted;
    for (const std::string& line : vt::testing::SplitLines(list)) {
        const std::optional<leftover::ListedFile> listed = leftover::ParseLine(line);
        ASSERT_TRUE(listed) << line;
        const std::filesystem::path named = std::filesystem::path(listed->root) / listed->below;
        std::error_code ec;
        if (!listed->byName && !std::filesystem::exists(named, ec)) {
            std::filesystem::create_hard_link(winIni, named, ec);
            ASSERT_FALSE(ec) << named;
            planted.push_back(named);
        }
    }
    RemoveLeftoverFiles();
    for (const std::filesystem::path& named : planted) {
        EXPECT_TRUE(std::filesystem::exists(named)) << named;
    }
    EXPECT_EQ(ReadHostFile(winIni), "[Owner]\r\nKey=value\r\n");
}

// A killed owner's list is followed only below each drive's root, one directory at a time
// without following a link, and takes only the very files it names (device and inode), at any
// depth of path.
TEST_F(LeftoverFiles, AListIsFollowedOnlyBelowItsDrivesRootToTheVeryFilesListed) {
    namespace fs = std::filesystem;
    const fs::path outside = FreshHostDirectory("list-outside");
    WriteHostFile(outside / "F.TXT", "outside");
    WriteHostFile(c_ / "SUB" / "GONE.TXT", "gone");
    WriteHostFile(c_ / "SUB" / "KEEP.TXT", "kept");
    fs::create_directory_symlink(outside, c_ / "LINK");
    // A directory path longer than the host takes in one name, made one level at a time.
    const std::string level(200, 'd');
    std::string deep;
    {
        int dir = ::open(c_.c_str(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < 25; ++i) {
            ASSERT_EQ(::mkdirat(dir, level.c_str(), 0700), 0);
            const int next = ::openat(dir, level.c_str(), O_RDONLY | O_DIRECTORY);
            ::close(dir);
            dir = next;
            deep += level + "/";
        }
        const int file = ::openat(dir, "DEEP.TMP", O_CREAT | O_WRONLY, 0600);
        ::close(file);
        ::close(dir);
    }
    ASSERT_GT(c_.native().size() + deep.size(), static_cast<std::size_t>(PATH_MAX));
    auto listed = [&](const std::string& below, const fs::path& statOf) {
        leftover::ListedFile f;
        f.root = fs::canonical(c_).string();
        f.below = below;
        struct stat st {};
        EXPECT_EQ(::lstat(statOf.c_str(), &st), 0) << statOf;
        f.device = st.st_dev;
        f.inode = st.st_ino;
        return leftover::FormatLine(f);
    };
    struct stat keep {};
    ASSERT_EQ(::lstat((c_ / "SUB" / "GONE.TXT").c_str(), &keep), 0);
    leftover::ListedFile wrongInode;
    wrongInode.root = fs::canonical(c_).string();
    wrongInode.below = "SUB/KEEP.TXT";
    wrongInode.device = keep.st_dev;
    wrongInode.inode = keep.st_ino;  // GONE.TXT's inode under KEEP.TXT's name
    // The deepest directory, opened one level at a time.
    auto openDeep = [&] {
        int dir = ::open(c_.c_str(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < 25; ++i) {
            const int next = ::openat(dir, level.c_str(), O_RDONLY | O_DIRECTORY);
            ::close(dir);
            dir = next;
        }
        return dir;
    };
    std::string deepFile;
    {
        // The deep file's device and inode, through descriptors.
        const int dir = openDeep();
        struct stat st {};
        ASSERT_EQ(::fstatat(dir, "DEEP.TMP", &st, AT_SYMLINK_NOFOLLOW), 0);
        ::close(dir);
        leftover::ListedFile f;
        f.root = fs::canonical(c_).string();
        f.below = deep + "DEEP.TMP";
        f.device = st.st_dev;
        f.inode = st.st_ino;
        deepFile = leftover::FormatLine(f);
    }
    const std::string list = listed("LINK/F.TXT", outside / "F.TXT") +
                             listed("SUB/GONE.TXT", c_ / "SUB" / "GONE.TXT") +
                             leftover::FormatLine(wrongInode) + deepFile;
    // A process number that runs nothing: the list is a dead owner's.
    const fs::path lists = runtime_ / "vantrel-tools" / "partial";
    fs::create_directories(lists);
    fs::permissions(runtime_ / "vantrel-tools", fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(lists, fs::perms::owner_all, fs::perm_options::replace);
    WriteHostFile(lists / "999999999", list);
    RemoveLeftoverFiles();
    EXPECT_EQ(ReadHostFile(outside / "F.TXT"), "outside");
    EXPECT_FALSE(fs::exists(c_ / "SUB" / "GONE.TXT"));
    EXPECT_EQ(ReadHostFile(c_ / "SUB" / "KEEP.TXT"), "kept");
    EXPECT_FALSE(fs::exists(lists / "999999999"));
    int dir = openDeep();
    struct stat st {};
    EXPECT_NE(::fstatat(dir, "DEEP.TMP", &st, AT_SYMLINK_NOFOLLOW), 0);  // removed at its depth
    ::close(dir);
    // The deep directories go with the test (remove_all cannot reach that far by name).
    dir = ::open(c_.c_str(), O_RDONLY | O_DIRECTORY);
    std::vector<int> chain{dir};
    for (int i = 0; i < 25; ++i) {
        chain.push_back(::openat(chain.back(), level.c_str(), O_RDONLY | O_DIRECTORY));
    }
    for (int i = 25; i > 0; --i) {
        ::close(chain[static_cast<std::size_t>(i)]);
        ::unlinkat(chain[static_cast<std::size_t>(i - 1)], level.c_str(), AT_REMOVEDIR);
    }
    ::close(chain[0]);
}

// The records of a machine whose instances were all killed go with the next run; those of a
// machine with an instance still running stay.
TEST_F(LeftoverFiles, RecordsOfDeadRunsGoWithTheNextRun) {
    namespace fs = std::filesystem;
    const fs::path tools = runtime_ / "vantrel-tools";
    fs::create_directories(tools / "C-DEAD");
    fs::create_directories(tools / "C-ALIVE");
    fs::permissions(tools, fs::perms::owner_all, fs::perm_options::replace);
    WriteHostFile(tools / "C-DEAD" / "INSTALL.lock", "");
    WriteHostFile(tools / "C-DEAD" / "INSTALL.1", "");
    WriteHostFile(tools / "C-DEAD" / "INSTALL.1.dat", "main=5\n");
    WriteHostFile(tools / "C-ALIVE" / "INSTALL.lock", "");
    WriteHostFile(tools / "C-ALIVE" / "INSTALL.1", "");
    const int held = ::open((tools / "C-ALIVE" / "INSTALL.1").c_str(), O_RDWR);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // A holder in another process, as a running instance is.
    const pid_t owner = StartOwner([&] {});
    ::close(held);  // the child's copy of the open file keeps the lock
    RemoveLeftoverFiles();
    EXPECT_FALSE(fs::exists(tools / "C-DEAD"));
    EXPECT_TRUE(fs::exists(tools / "C-ALIVE" / "INSTALL.1"));
    EXPECT_EQ(Signalled(owner, SIGKILL), SIGKILL);
    RemoveLeftoverFiles();
    EXPECT_FALSE(fs::exists(tools / "C-ALIVE"));
}

// A drive whose host directory is so long a path that the partial files in it are longer than
// the host takes in one name: they are still listed and kept, so that an ending signal takes
// them along and a killed owner's go with the next run.
class LongPathLeftovers : public LeftoverFiles {
  protected:
    LongPathLeftovers() { startInSetUp_ = false; }
    void SetUp() override {
        LeftoverFiles::SetUp();
        std::filesystem::path root = c_ / "long";
        while (root.native().size() < PATH_MAX - 11) {
            const std::size_t room = PATH_MAX - 11 - root.native().size();
            root /= std::string(std::min<std::size_t>(200, room < 2 ? 2 : room - 1), 'l');
        }
        std::filesystem::create_directories(root);
        root_ = root;
        dosConfig_.drives['L'] = root;
        Start();
    }
    // The partial files in the long drive's root, found by its descriptor.
    std::vector<std::string> PartialFiles() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(root_)) {
            const std::string name = e.path().filename().string();
            if (name.ends_with(".$$$")) {
                names.push_back(name);
            }
        }
        return names;
    }
    std::filesystem::path root_;
};

TEST_F(LongPathLeftovers, PartialFilesOfAnyPathLengthGo) {
    ASSERT_GE(root_.native().size() + 1 + 12, static_cast<std::size_t>(PATH_MAX));
    for (int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        const pid_t owner = StartOwner([] {
            if (!CreatePartialFile("L:\\OUT.DAT")) {
                ::_exit(1);
            }
        });
        EXPECT_EQ(PartialFiles().size(), 1u);
        EXPECT_EQ(Signalled(owner, signal), signal);
        if (signal == SIGKILL) {
            EXPECT_EQ(PartialFiles().size(), 1u);  // left for the next run
            RemoveLeftoverFiles();
        }
        EXPECT_TRUE(PartialFiles().empty());
    }
}

}  // namespace
}  // namespace win
