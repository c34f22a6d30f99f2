// Free space: the real space of the host directory, saturated to 32 bits; a drive's limit and
// the bytes programs add and give back; short writes on a full disk.
#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "tests/platform_dos/dos_fixture.h"

namespace dos::testing {
namespace {

constexpr uint64_t kMax32 = 0xFFFFFFFFull;

class LimitedDrive : public DosTest {
  protected:
    void SetUp() override {
        WriteHostFile(c() / "OLD.DAT", std::string(30, 'o'));
        Config config;
        config.freeLimit['C'] = 100;
        config.drives['D'] = dir("d");
        Start(std::move(config));
    }
    static uint32_t Free() { return FreeSpace(3).value_or(12345678); }
};

TEST_F(LimitedDrive, WritesThatExtendAFileConsumeTheLimit) {
    EXPECT_EQ(Free(), 100u);
    File f(Create("C:\\NEW.DAT"));
    ASSERT_TRUE(f);
    EXPECT_EQ(Write(f.get(), Bytes(std::string(60, 'a'))), 60);
    EXPECT_EQ(Free(), 40u);
    // Overwriting bytes the file already has costs nothing.
    ASSERT_EQ(Seek(f.get(), 0, Whence::Begin), 0);
    EXPECT_EQ(Write(f.get(), Bytes(std::string(60, 'b'))), 60);
    EXPECT_EQ(Free(), 40u);
    // A write across the end pays only for the part beyond it.
    ASSERT_EQ(Seek(f.get(), 50, Whence::Begin), 50);
    EXPECT_EQ(Write(f.get(), Bytes(std::string(20, 'c'))), 20);
    EXPECT_EQ(Free(), 30u);
    EXPECT_EQ(Length(f.get()), 70);
}

TEST_F(LimitedDrive, AWritePastTheLimitFallsShort) {
    File f(Create("C:\\NEW.DAT"));
    ASSERT_TRUE(f);
    EXPECT_EQ(Write(f.get(), Bytes(std::string(90, 'a'))), 90);
    EXPECT_EQ(LastError(), Error::None);
    EXPECT_EQ(Write(f.get(), Bytes(std::string(25, 'b'))), 10);
    EXPECT_EQ(LastError(), Error::DiskFull);
    EXPECT_EQ(Free(), 0u);
    EXPECT_EQ(Write(f.get(), Bytes("c")), 0);
    EXPECT_EQ(LastError(), Error::DiskFull);
    EXPECT_FALSE(SetLength(f.get(), 200));
    EXPECT_EQ(LastError(), Error::DiskFull);
    EXPECT_EQ(Length(f.get()), 100);
    // A gap beyond the end counts as well.
    ASSERT_EQ(Seek(f.get(), 150, Whence::Begin), 150);
    EXPECT_EQ(Write(f.get(), Bytes("d")), 0);
    f.reset();
    EXPECT_EQ(fs::file_size(c() / "NEW.DAT"), 100u);
    // Other drives are not limited.
    File g(Create("D:\\BIG.DAT"));
    EXPECT_EQ(Write(g.get(), Bytes(std::string(500, 'e'))), 500);
}

TEST_F(LimitedDrive, ARangeCopyPastTheLimitFallsShort) {
    File dst(Create("C:\\NEW.DAT"));
    ASSERT_EQ(Write(dst.get(), Bytes(std::string(90, 'a'))), 90);
    File src(Create("D:\\SRC.DAT"));
    ASSERT_EQ(Write(src.get(), Bytes(std::string(25, 's'))), 25);
    ASSERT_EQ(Seek(src.get(), 0, Whence::Begin), 0);
    RangeCopy r = CopyRange(src.get(), dst.get(), 25);
    EXPECT_EQ(r.read, 25);
    EXPECT_EQ(r.written, 10);
    EXPECT_EQ(LastError(), Error::DiskFull);
    EXPECT_EQ(Seek(src.get(), 0, Whence::Current), 25);
    EXPECT_EQ(Length(dst.get()), 100);
    EXPECT_EQ(Free(), 0u);
}

TEST_F(LimitedDrive, TruncationAndRemovalGiveSpaceBack) {
    File f(Create("C:\\NEW.DAT"));
    ASSERT_EQ(Write(f.get(), Bytes(std::string(100, 'a'))), 100);
    EXPECT_EQ(Free(), 0u);
    ASSERT_TRUE(SetLength(f.get(), 40));
    EXPECT_EQ(Free(), 60u);
    f.reset();
    ASSERT_TRUE(Remove("C:\\NEW.DAT"));
    EXPECT_EQ(Free(), 100u);
    // Files that were there before give back their bytes too.
    ASSERT_TRUE(Remove("C:\\OLD.DAT"));
    EXPECT_EQ(Free(), 130u);
    File t(Create("C:\\T.DAT"));
    ASSERT_EQ(Write(t.get(), Bytes(std::string(50, 't'))), 50);
    t.reset();
    EXPECT_EQ(Free(), 80u);
    File again(Create("C:\\T.DAT"));  // emptied on creation
    EXPECT_EQ(Free(), 130u);
}

TEST_F(LimitedDrive, ReplaceGivesBackTheReplacedFile) {
    File f(Create("C:\\NEW.DAT"));
    ASSERT_EQ(Write(f.get(), Bytes(std::string(10, 'a'))), 10);
    f.reset();
    EXPECT_EQ(Free(), 90u);
    ASSERT_TRUE(Replace("C:\\NEW.DAT", "C:\\OLD.DAT"));
    EXPECT_EQ(Free(), 120u);
}

// A limited diskette drive: each diskette has the limit free when first inserted.
TEST_F(DosTest, EachDisketteHasItsOwnFreeSpace) {
    Config config;
    config.floppies['A'].diskettes = {dir("disk1"), dir("disk2"), dir("disk3")};
    config.freeLimit['A'] = 100;
    Start(std::move(config));
    auto free = [] { return FreeSpace(1).value_or(12345678); };
    auto write = [](const char* path, std::size_t bytes) {
        File f(Create(path));
        ASSERT_TRUE(f);
        EXPECT_EQ(Write(f.get(), Bytes(std::string(bytes, 'x'))), static_cast<int>(bytes));
    };
    write("A:\\ONE.DAT", 60);
    EXPECT_EQ(free(), 40u);
    const struct {
        int diskette;  // -1: the drive emptied
        std::size_t write;
        uint32_t before, after;
    } steps[] = {
        {1, 30, 100, 70},  // a new diskette: the whole limit
        {2, 0, 100, 100},  // another new one, after the second one had been written to
        {0, 10, 40, 30},   // the first one back: what was written to it still counts
        {-1, 0, 0, 0},     // no diskette: nothing free
        {1, 0, 70, 70},    // the second one back, as it was left
        {1, 0, 70, 70},    // inserted again without a change
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.diskette);
        ASSERT_TRUE(fsys().InsertDiskette('A', step.diskette));
        EXPECT_EQ(free(), step.before);
        if (step.write > 0) {
            write("A:\\MORE.DAT", step.write);
        }
        EXPECT_EQ(free(), step.after);
    }
    // Removing a file gives its bytes back to the diskette it was on.
    ASSERT_TRUE(Remove("A:\\MORE.DAT"));
    EXPECT_EQ(free(), 100u);
}

TEST_F(DosTest, TheLimitNeverExceedsTheRealSpace) {
    std::error_code ec;
    uint64_t real = fs::space(c(), ec).available;
    ASSERT_FALSE(ec);
    Config config;
    config.freeLimit['C'] = UINT64_MAX;
    Start(std::move(config));
    std::optional<uint32_t> free = FreeSpace(3);
    ASSERT_TRUE(free.has_value());
    if (real > kMax32 + (1ull << 30)) {
        EXPECT_EQ(*free, kMax32);  // saturated, not wrapped
    } else {
        EXPECT_LE(*free, real + (1ull << 20));
    }
}

TEST_F(DosTest, FreeSpaceSaturatesAtFourGigabytes) {
    std::error_code ec;
    uint64_t real = fs::space(c(), ec).available;
    ASSERT_FALSE(ec);
    if (real <= kMax32 + (1ull << 30)) {
        GTEST_SKIP() << "the host has less than 5 GB free";
    }
    EXPECT_EQ(FreeSpace(3), kMax32);
    Config config;
    config.freeLimit['C'] = kMax32 + 10;  // a 32-bit count would wrap to 9
    Start(std::move(config));
    EXPECT_EQ(FreeSpace(3), kMax32);
    config = Config{};
    config.freeLimit['C'] = kMax32 - 1;
    Start(std::move(config));
    EXPECT_EQ(FreeSpace(3), kMax32 - 1);
}

TEST_F(DosTest, AHostThatRefusesMoreBytesGivesAShortWrite) {
    // The host refuses to let a file grow past a size limit, as a full disk refuses it.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &before), 0);
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    File f(Create("C:\\HOST.DAT"));
    int64_t first = Write(f.get(), Bytes(std::string(50, 'a')));
    Error firstError = LastError();
    int64_t second = Write(f.get(), Bytes(std::string(50, 'b')));
    Error secondError = LastError();
    int64_t third = Write(f.get(), Bytes("c"));
    Error thirdError = LastError();

    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &before, nullptr);
    EXPECT_EQ(first, 50);
    EXPECT_EQ(firstError, Error::None);
    EXPECT_EQ(second, 14);
    EXPECT_EQ(secondError, Error::DiskFull);
    EXPECT_EQ(third, 0);
    EXPECT_EQ(thirdError, Error::DiskFull);
}

TEST_F(DosTest, AHostThatRefusesMoreBytesGivesAShortRangeCopy) {
    WriteHostFile(c() / "SRC.DAT", std::string(100, 's'));
    File src(Open("C:\\SRC.DAT", kRead));
    File dst(Create("C:\\DST.DAT"));
    ASSERT_TRUE(src && dst);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &before), 0);
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    RangeCopy r = CopyRange(src.get(), dst.get(), 100);
    Error error = LastError();
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &before, nullptr);
    EXPECT_EQ(r.read, 100);
    EXPECT_EQ(r.written, 64);
    EXPECT_EQ(error, Error::DiskFull);
}

}  // namespace
}  // namespace dos::testing
