// The platform's in-kernel block copy: counts and positions as a Read followed by a Write,
// the drive's free-space limit, the end of the source and handles that cannot serve.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos/dos.h"
#include "tests/install_control_copy/copy_machine.h"

namespace install {
namespace {

using testing::CopyMachine;

// The byte at position i is the last digit of i, so a copy that starts one position off gives
// different text.
std::string Digits(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += static_cast<char>('0' + i % 10);
    }
    return s;
}

// The limit of 1,000,000 bytes is far above what is copied, so both rounds must give the same
// counts. Reading starts at 3: the first call reaches 5003, the second gets the remaining 4997 and
// the third finds the end, which is 0 and not an error.
TEST(RangeCopyTest, CopiesFromBothPositionsAndMovesThemOn) {
    for (bool limited : {false, true}) {
        testing::MachineOptions o;
        if (limited) {
            o.freeLimit['C'] = 1'000'000;
        }
        CopyMachine m(o);
        m.Write("C/SRC", Digits(10000));
        m.Write("C/DST", "head");
        dos::File in(dos::Open("C:\\SRC", dos::kRead));
        dos::File out(dos::Open("C:\\DST", dos::kReadWrite));
        dos::Seek(in.get(), 3, dos::Whence::Begin);
        dos::Seek(out.get(), 0, dos::Whence::End);
        dos::RangeCopy r = dos::CopyRange(in.get(), out.get(), 5000);
        EXPECT_EQ(r.read, 5000);
        EXPECT_EQ(r.written, 5000);
        r = dos::CopyRange(in.get(), out.get(), 5000);  // the source ends first
        EXPECT_EQ(r.read, 4997);
        EXPECT_EQ(r.written, 4997);
        r = dos::CopyRange(in.get(), out.get(), 5000);
        EXPECT_EQ(r.read, 0);
        EXPECT_EQ(r.written, 0);
        EXPECT_EQ(dos::Seek(in.get(), 0, dos::Whence::Current), 10000);
        EXPECT_EQ(dos::Seek(out.get(), 0, dos::Whence::Current), 4 + 9997);
        // Both files are closed before the host reads the result.
        in.reset();
        out.reset();
        EXPECT_EQ(m.Read("C/DST"), "head" + Digits(10000).substr(3));
    }
}

// The counts differ on purpose: 8000 bytes are taken from the source and 3000 fit. The source
// position moves by the full 8000, so a caller must compare both counts to notice the loss.
TEST(RangeCopyTest, AFullDriveWritesWhatFitsLikeAShortWrite) {
    testing::MachineOptions o;
    o.freeLimit['D'] = 3000;
    o.extraDrives = {'D'};
    CopyMachine m(o);
    m.Write("C/SRC", Digits(10000));
    dos::File in(dos::Open("C:\\SRC", dos::kRead));
    dos::File out(dos::Create("D:\\DST"));
    dos::RangeCopy r = dos::CopyRange(in.get(), out.get(), 8000);
    EXPECT_EQ(r.read, 8000);
    EXPECT_EQ(r.written, 3000);
    EXPECT_EQ(dos::LastError(), dos::Error::DiskFull);
    EXPECT_EQ(dos::Seek(in.get(), 0, dos::Whence::Current), 8000);
    EXPECT_EQ(dos::Seek(out.get(), 0, dos::Whence::Current), 3000);
    // Drives are numbered from 1 here, so 4 is D:. All 3000 bytes are used up; cutting the file to
    // 1000 then frees 2000.
    EXPECT_EQ(dos::FreeSpace(4), 0u);
    // Giving the bytes back makes room again.
    EXPECT_TRUE(dos::SetLength(out.get(), 1000));
    EXPECT_EQ(dos::FreeSpace(4), 2000u);
    out.reset();
    EXPECT_EQ(m.Read("D/DST"), Digits(1000));
}

// The two sides fail differently. A destination opened only for reading gives 0 written and
// Denied, while a source that is open only for writing, or not open at all, gives -1 read.
TEST(RangeCopyTest, HandlesThatCannotServeFail) {
    CopyMachine m;
    m.Write("C/SRC", "abc");
    dos::File in(dos::Open("C:\\SRC", dos::kRead));
    dos::File readOnly(dos::Open("C:\\SRC", dos::kRead));
    dos::RangeCopy r = dos::CopyRange(in.get(), readOnly.get(), 3);
    EXPECT_EQ(r.written, 0);
    EXPECT_EQ(dos::LastError(), dos::Error::Denied);
    dos::File writeOnly(dos::Create("C:\\DST"));
    dos::File out(dos::Open("C:\\DST", dos::kWrite));
    EXPECT_EQ(dos::CopyRange(out.get(), writeOnly.get(), 3).read, -1);
    EXPECT_EQ(dos::CopyRange(999, writeOnly.get(), 3).read, -1);
    EXPECT_EQ(dos::LastError(), dos::Error::BadHandle);
}

}  // namespace
}  // namespace install
