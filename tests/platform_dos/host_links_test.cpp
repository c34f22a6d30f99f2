// Host links on a drive, resolved both ways a host drive can: in one step by the host's kernel
// and component by component (where the host has no such step). Links that stay inside the
// drive are followed; a link that leaves it is refused (Denied) by every service, and nothing
// outside is ever written, even while another process swaps a directory for such a link.
#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <thread>

#include "platform/dos/host_drive.h"
#include "tests/platform_dos/dos_fixture.h"

namespace dos::testing {
namespace {

// Sets up a drive C: holding symbolic links that stay inside it, leave it, loop or lead nowhere,
// then runs the file services on them once for each way of resolving paths. The way is a switch
// outside the drive's configuration, so the fixture sets it before starting the drive and clears
// it after each test. The tests name files by DOS path and then look at the host's own tree. Those
// that try to write outside take a snapshot of the outside directory first and compare it with a
// later one. The last two also change the directories underneath the running drive.
enum class Way { OneStep, Stepwise };

class HostLinksTest : public DosTest, public ::testing::WithParamInterface<Way> {
  protected:
    void SetUp() override {
        // Set before Start, so that the drive is started with the way under test already chosen.
        detail::UseStepwiseResolution(GetParam() == Way::Stepwise);
        outside_ = dir("outside");
        WriteHostFile(outside_ / "SECRET.TXT", "secret");
        WriteHostFile(c() / "Docs" / "IN.TXT", "inside");
        fs::create_directories(c() / "Work" / "Sub");
        // The canonical root makes the absolute targets below name the real directory even if the
        // test directory is itself reached through a link.
        const fs::path root = fs::canonical(c());
        // Each pair is a link's name below C: and its target, stored as written; a relative target
        // counts from the link's own directory, so Work/Sub/DEEP climbs two levels to reach Docs.
        // ABSDOT and SNEAK both begin with the drive's root and contain "..", but only SNEAK ends
        // outside, so comparing the start of the text cannot tell them apart. PROC reaches the
        // outside directory through the kernel's link to the process's root.
        const std::pair<const char*, fs::path> links[] = {
            {"REL", "Docs"},
            {"ABS", root / "Docs"},
            {"Work/UP", "../Docs"},
            {"Work/Sub/DEEP", "../../Docs/IN.TXT"},
            {"CHAIN", "REL/IN.TXT"},
            {"ABSDOT", root / "Work" / ".." / "Docs"},
            {"OUTA", outside_},
            {"OUTR", "../outside"},
            {"OUTF", outside_ / "SECRET.TXT"},
            {"SNEAK", root / ".." / "outside" / "SECRET.TXT"},
            {"PROC", fs::path("/proc/self/root") / fs::canonical(outside_).relative_path()},
            {"TOP", ".."},
            {"LOOP1", "LOOP2"},
            {"LOOP2", "LOOP1"},
            {"GONE", "NOSUCH"},
        };
        for (const auto& [name, target] : links) {
            // A symbolic link needs no existing target, which permits GONE and the two loops. The
            // directories that hold links, Work and Work/Sub, must exist by now.
            fs::create_symlink(target, c() / name);
        }
        Start(Config{});
    }
    void TearDown() override {
        // The switch outlives the fixture, so without this a stepwise run would carry over into
        // later tests in the process.
        detail::UseStepwiseResolution(false);
        DosTest::TearDown();
    }

    // Every entry below the outside directory, with its contents.
    std::map<std::string, std::string> Outside() const {
        std::map<std::string, std::string> tree;
        for (const auto& e : fs::recursive_directory_iterator(outside_)) {
            // Keys are relative to the outside directory and the map is ordered, so comparing two
            // snapshots with == shows an added name, a lost name or changed bytes. At the start
            // the map is just SECRET.TXT with "secret".
            tree[e.path().lexically_relative(outside_).string()] =
                e.is_regular_file() ? ReadHostFile(e.path()) : "<dir>";
        }
        return tree;
    }

    fs::path outside_;
};

// On success only the content is compared; the error field is read only when content is null.
struct ReadCase {
    const char* path;
    const char* content;  // nullptr: refused with error
    Error error;
};

TEST_P(HostLinksTest, LinksInsideTheDriveAreFollowedAndLinksOutAreRefused) {
    // A link that leaves the drive gives Denied, while a loop or a dangling link gives NotFound,
    // because neither leads to anything outside.
    const ReadCase cases[] = {
        {"C:\\REL\\IN.TXT", "inside", Error::None},
        {"C:\\rel\\in.txt", "inside", Error::None},
        {"C:\\ABS\\IN.TXT", "inside", Error::None},
        {"C:\\WORK\\UP\\IN.TXT", "inside", Error::None},
        {"C:\\WORK\\SUB\\DEEP", "inside", Error::None},
        {"C:\\CHAIN", "inside", Error::None},
        {"C:\\ABSDOT\\IN.TXT", "inside", Error::None},
        {"C:\\OUTA\\SECRET.TXT", nullptr, Error::Denied},
        {"C:\\OUTR\\SECRET.TXT", nullptr, Error::Denied},
        {"C:\\OUTF", nullptr, Error::Denied},
        {"C:\\SNEAK", nullptr, Error::Denied},
        {"C:\\PROC", nullptr, Error::Denied},
        {"C:\\TOP\\outside\\SECRET.TXT", nullptr, Error::Denied},
        {"C:\\LOOP1", nullptr, Error::NotFound},
        {"C:\\GONE", nullptr, Error::NotFound},
    };
    for (const ReadCase& rc : cases) {
        SCOPED_TRACE(rc.path);
        File f(Open(rc.path, kRead));
        if (rc.content == nullptr) {
            EXPECT_FALSE(f);
            EXPECT_EQ(LastError(), rc.error);
            continue;
        }
        ASSERT_TRUE(f);
        EXPECT_EQ(ReadDosFile(rc.path), rc.content);
        // Mode 6 asks for reading (4) and writing (2) together, so the link must pass on both
        // rights of its target.
        EXPECT_EQ(Access(rc.path, 6), 0);
        EXPECT_FALSE(IsDirectory(rc.path));
    }
}

TEST_P(HostLinksTest, NoServiceWritesThroughALinkOutOfTheDrive) {
    const std::map<std::string, std::string> before = Outside();
    EXPECT_EQ(Create("C:\\OUTA\\NEW.TXT"), kNoHandle);
    EXPECT_EQ(LastError(), Error::Denied);
    EXPECT_EQ(Open("C:\\OUTR\\NEW.TXT", kWrite | kCreate), kNoHandle);
    EXPECT_EQ(LastError(), Error::Denied);
    EXPECT_EQ(Open("C:\\OUTF", kWrite | kTruncate), kNoHandle);
    EXPECT_EQ(LastError(), Error::Denied);
    EXPECT_EQ(Open("C:\\OUTF", kWrite | kCreate | kExclusive), kNoHandle);
    EXPECT_FALSE(MakeDirectory("C:\\OUTA\\NEWDIR"));
    EXPECT_EQ(LastError(), Error::Denied);
    EXPECT_FALSE(RemoveDirectory("C:\\OUTA"));
    // On the host, removing a link deletes the link and spares its target. Here the call must be
    // refused, and the check at the end that OUTF is still a link shows that it was.
    EXPECT_FALSE(Remove("C:\\OUTF"));
    EXPECT_EQ(LastError(), Error::Denied);
    EXPECT_FALSE(Remove("C:\\OUTA\\SECRET.TXT"));
    EXPECT_EQ(LastError(), Error::Denied);
    EXPECT_FALSE(SetReadOnly("C:\\OUTF", true));
    EXPECT_EQ(LastError(), Error::Denied);
    EXPECT_FALSE(Rename("C:\\DOCS\\IN.TXT", "C:\\OUTA\\IN.TXT"));
    EXPECT_EQ(LastError(), Error::Denied);
    EXPECT_FALSE(Replace("C:\\DOCS\\IN.TXT", "C:\\OUTF"));
    EXPECT_EQ(LastError(), Error::Denied);
    EXPECT_FALSE(Rename("C:\\OUTA\\SECRET.TXT", "C:\\TAKEN.TXT"));
    EXPECT_FALSE(ChangeDirectory("C:\\OUTA"));
    EXPECT_EQ(Access("C:\\OUTF", 0), -1);
    EXPECT_EQ(LastError(), Error::Denied);
    EXPECT_FALSE(HostPath("C:\\OUTF").has_value());
    EXPECT_EQ(Outside(), before);
    // A refused Rename or Replace must leave its source in place as well as its target.
    EXPECT_EQ(ReadHostFile(c() / "Docs" / "IN.TXT"), "inside");
    EXPECT_TRUE(fs::is_symlink(c() / "OUTF"));
}

TEST_P(HostLinksTest, ServicesWorkThroughLinksInsideTheDrive) {
    {
        // The inner block closes the file before its bytes are read from the host and before it is
        // renamed.
        File f(Create("C:\\ABS\\NEW.TXT"));
        ASSERT_TRUE(f);
        EXPECT_EQ(Write(f.get(), Bytes("new")), 3);
    }
    EXPECT_EQ(ReadHostFile(c() / "Docs" / "NEW.TXT"), "new");
    ASSERT_TRUE(MakeDirectory("C:\\WORK\\UP\\MADE"));
    EXPECT_TRUE(fs::is_directory(c() / "Docs" / "MADE"));
    ASSERT_TRUE(Rename("C:\\REL\\NEW.TXT", "C:\\REL\\MADE\\MOVED.TXT"));
    EXPECT_EQ(ReadHostFile(c() / "Docs" / "MADE" / "MOVED.TXT"), "new");
    // CHAIN leads to REL/IN.TXT and REL to Docs, so the attribute must land on Docs/IN.TXT, two
    // links away.
    ASSERT_TRUE(SetReadOnly("C:\\CHAIN", true));
    EXPECT_TRUE(IsReadOnly("C:\\DOCS\\IN.TXT"));
    ASSERT_TRUE(SetReadOnly("C:\\CHAIN", false));
    ASSERT_TRUE(ChangeDirectory("C:\\ABS\\MADE"));
    EXPECT_EQ(ReadDosFile("MOVED.TXT"), "new");
    // Leaves MADE before it is removed, so that the removal does not meet the working directory.
    ASSERT_TRUE(ChangeDirectory("C:\\"));
    ASSERT_TRUE(Remove("C:\\ABS\\MADE\\MOVED.TXT"));
    ASSERT_TRUE(RemoveDirectory("C:\\REL\\MADE"));
    EXPECT_FALSE(fs::exists(c() / "Docs" / "MADE"));
    EXPECT_FALSE(RemoveDirectory("C:\\REL"));  // a link to a directory is not a directory here
    EXPECT_EQ(LastError(), Error::Denied);
}

TEST_P(HostLinksTest, SearchesListLinksOutOfTheDriveAsFilesThatCannotBeOpened) {
    FindData data;
    // Keyed by name, so this test fixes what is listed and with which attributes, but not the
    // order.
    std::map<std::string, unsigned> found;
    for (int rc = FindFirst("C:\\*.*", kAttrDirectory, data); rc == 0; rc = FindNext(data)) {
        found[data.name] = data.attrib;
    }
    // Links that lead nowhere (GONE, LOOP1, LOOP2) are not there.
    const std::map<std::string, unsigned> expected = {
        {"ABS", kAttrDirectory},  {"ABSDOT", kAttrDirectory}, {"CHAIN", kAttrNormal},
        {"Docs", kAttrDirectory}, {"OUTA", kAttrNormal},      {"OUTF", kAttrNormal},
        {"OUTR", kAttrNormal},    {"PROC", kAttrNormal},      {"REL", kAttrDirectory},
        {"SNEAK", kAttrNormal},   {"TOP", kAttrNormal},       {"Work", kAttrDirectory},
    };
    EXPECT_EQ(found, expected);
    ASSERT_EQ(FindFirst("C:\\OUTF", 0, data), 0);
    // Neither the 6 bytes of SECRET.TXT nor the length of the link's target shows through.
    EXPECT_EQ(data.size, 0u);
    ASSERT_EQ(FindFirst("C:\\REL\\*.TXT", 0, data), 0);
    EXPECT_EQ(data.name, "IN.TXT");
    EXPECT_EQ(data.size, 6u);
    EXPECT_EQ(FindFirst("C:\\OUTA\\*.*", 0, data), -1);
    EXPECT_EQ(LastError(), Error::Denied);
}

TEST_P(HostLinksTest, ASwapOfADirectoryForALinkOutNeverLetsAWriteOut) {
    // Another process exchanges C:\WORK\SUB and C:\WORK\SWAP (a link to the outside directory)
    // as fast as it can while files are made, written, renamed and removed below C:\WORK\SUB.
    fs::create_symlink(outside_, c() / "Work" / "SWAP");
    const std::map<std::string, std::string> before = Outside();
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    const std::string a = (c() / "Work" / "Sub").string();
    const std::string b = (c() / "Work" / "SWAP").string();
    std::thread swapper([&] {
        while (!stop.load()) {
            // The exchange is atomic: both names exist at every moment and only what they stand
            // for changes. A plain pair of renames would leave gaps in which the name is missing.
            if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) {
                ++swaps;
            }
        }
    });
    int made = 0;
    // No ASSERT belongs in this loop: returning early would destroy a thread that is still
    // joinable, which ends the process.
    for (int i = 0; i < 1000; ++i) {
        std::string name = "C:\\WORK\\SUB\\F" + std::to_string(i % 10) + ".TXT";
        // Creation may fail while the name stands for the link, so results are counted, not
        // required. The calls below ignore theirs for the same reason.
        if (File f{Create(name)}) {
            ++made;
            Write(f.get(), Bytes("payload"));
        }
        MakeDirectory("C:\\WORK\\SUB\\D");
        Rename(name, "C:\\WORK\\SUB\\R.TXT");
        Remove("C:\\WORK\\SUB\\R.TXT");
        RemoveDirectory("C:\\WORK\\SUB\\D");
    }
    stop = true;
    swapper.join();
    // Both counts guard against an empty success, such as a host that cannot exchange names or a
    // drive that refuses every creation.
    EXPECT_GT(swaps.load(), 0);
    EXPECT_GT(made, 0);
    EXPECT_EQ(Outside(), before);
}

TEST_P(HostLinksTest, ADirectoryMovedOutAfterUseIsNotWrittenThroughAgain) {
    // The services have used C:\WORK\SUB; then it is moved out of the drive and a link out, or
    // a new directory, takes its name. Nothing is written where the old directory now lies.
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link" : "a new directory");
        // Uses the directory through the drive before it moves, so that anything the drive keeps
        // about it is already in place.
        ASSERT_TRUE(Exists("C:\\WORK\\SUB\\DEEP"));
        if (File f{Create("C:\\WORK\\SUB\\BEFORE.TXT")}) {
            Write(f.get(), Bytes("before"));
        }
        const fs::path moved = outside_ / "moved";
        fs::rename(c() / "Work" / "Sub", moved);
        if (link) {
            fs::create_directory_symlink(outside_, c() / "Work" / "Sub");
        } else {
            fs::create_directory(c() / "Work" / "Sub");
        }
        // Taken after the move, so it includes moved/BEFORE.TXT. A Rename or Remove that still
        // reached the old directory would change that entry.
        const std::map<std::string, std::string> before = Outside();
        if (File f{Create("C:\\WORK\\SUB\\AFTER.TXT")}) {
            Write(f.get(), Bytes("after"));
        }
        Rename("C:\\WORK\\SUB\\BEFORE.TXT", "C:\\WORK\\SUB\\R.TXT");
        Remove("C:\\WORK\\SUB\\BEFORE.TXT");
        MakeDirectory("C:\\WORK\\SUB\\D");
        EXPECT_EQ(Outside(), before);
        // With a link in its place the creation must fail; with a new directory it must succeed
        // there, which shows that the drive takes up the replacement.
        EXPECT_EQ(fs::exists(c() / "Work" / "Sub" / "AFTER.TXT"), !link);
        // Back as it was for the next round.
        fs::remove_all(c() / "Work" / "Sub");
        // The name has to be free first. Removing a link with remove_all deletes only the link, so
        // the outside directory survives the first round.
        fs::rename(moved, c() / "Work" / "Sub");
    }
}

INSTANTIATE_TEST_SUITE_P(BothWays, HostLinksTest, ::testing::Values(Way::OneStep, Way::Stepwise),
                         [](const ::testing::TestParamInfo<Way>& info) {
                             return info.param == Way::OneStep ? "OneStep" : "Stepwise";
                         });

}  // namespace
}  // namespace dos::testing
