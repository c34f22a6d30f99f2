// File handles: open modes, reading, writing, seeking, lengths and the handle table.
#include <array>
#include <vector>

#include "tests/platform_dos/dos_fixture.h"

namespace dos::testing {
namespace {

// Reads from the present position, not from the start of the file. An error (-1) ends the loop
// just as the end of the file (0) does, so callers see only the text read up to there.
std::string ReadAll(Handle h) {
    std::string out;
    std::array<std::byte, 7> buffer{};  // small, to cross buffer boundaries
    for (int64_t n; (n = Read(h, buffer)) > 0;) {
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
    }
    return out;
}

TEST_F(DosTest, CreateWriteSeekReadBack) {
    File f(Create("C:\\NEW.DAT"));
    ASSERT_TRUE(f);
    EXPECT_GE(f.get(), 5);  // 0 to 4 are the standard devices
    EXPECT_EQ(Write(f.get(), Bytes("hello world")), 11);
    EXPECT_EQ(Length(f.get()), 11);
    EXPECT_EQ(Seek(f.get(), 6, Whence::Begin), 6);
    // Replaces bytes 6 to 10 in place, so the length stays 11.
    EXPECT_EQ(Write(f.get(), Bytes("WORLD")), 5);
    // From the end, 11 - 5 is 6; from there, 6 - 6 is 0, which puts ReadAll at the start.
    EXPECT_EQ(Seek(f.get(), -5, Whence::End), 6);
    EXPECT_EQ(Seek(f.get(), -6, Whence::Current), 0);
    EXPECT_EQ(ReadAll(f.get()), "hello WORLD");
    // ReadAll has left the position at 11, and that is where it must still be after this refused
    // seek.
    EXPECT_EQ(Seek(f.get(), -1, Whence::Begin), -1);
    EXPECT_EQ(LastError(), Error::Invalid);
    EXPECT_EQ(Seek(f.get(), 0, Whence::Current), 11);  // a failed seek leaves the position
    // Seeking past the end and writing leaves a gap of zeros.
    EXPECT_EQ(Seek(f.get(), 13, Whence::Begin), 13);
    EXPECT_EQ(Write(f.get(), Bytes("!")), 1);
    EXPECT_TRUE(Flush(f.get()));
    // Closed by hand to check the result, and before the host file is read.
    EXPECT_TRUE(Close(f.release()));
    // The length is given because the literal holds NULs: 11 bytes of text, 2 of gap and 1 written
    // at 13 make 14.
    EXPECT_EQ(ReadHostFile(c() / "NEW.DAT"), std::string("hello WORLD\0\0!", 14));
}

TEST_F(DosTest, OpenModes) {
    WriteHostFile(c() / "DATA.BIN", "abcdef");
    {
        File r(Open("C:\\DATA.BIN", kRead));
        ASSERT_TRUE(r);
        EXPECT_EQ(Write(r.get(), Bytes("x")), -1);
        EXPECT_EQ(LastError(), Error::Denied);
        EXPECT_FALSE(SetLength(r.get(), 1));
        // The refused write and SetLength have neither moved the position nor cut the file.
        EXPECT_EQ(ReadAll(r.get()), "abcdef");
    }
    {
        File w(Open("C:\\DATA.BIN", kWrite));
        ASSERT_TRUE(w);
        std::array<std::byte, 4> buffer{};
        EXPECT_EQ(Read(w.get(), buffer), -1);
        EXPECT_EQ(LastError(), Error::Denied);
        EXPECT_EQ(Write(w.get(), Bytes("XY")), 2);  // overwrites in place
    }
    EXPECT_EQ(ReadHostFile(c() / "DATA.BIN"), "XYcdef");
    {
        // The cut happens on opening, before anything is written.
        File rw(Open("C:\\DATA.BIN", kReadWrite | kTruncate));
        ASSERT_TRUE(rw);
        EXPECT_EQ(Length(rw.get()), 0);
    }
    EXPECT_EQ(Open("C:\\MISSING.BIN", kReadWrite), kNoHandle);
    EXPECT_EQ(LastError(), Error::NotFound);
    // kCreate makes a missing file but not the directory it would be in.
    EXPECT_EQ(Open("C:\\NODIR\\NEW.BIN", kReadWrite | kCreate), kNoHandle);
    EXPECT_EQ(LastError(), Error::NotFound);
    EXPECT_FALSE(fs::exists(c() / "NODIR"));
    EXPECT_EQ(Open("C:\\DATA.BIN", kReadWrite | kCreate | kExclusive), kNoHandle);
    EXPECT_EQ(LastError(), Error::Exists);
    // The file exists, so Invalid can only come from the mode itself.
    EXPECT_EQ(Open("C:\\DATA.BIN", 3), kNoHandle);
    EXPECT_EQ(LastError(), Error::Invalid);
    {
        File created(Open("C:\\FRESH.BIN", kWrite | kCreate | kExclusive));
        EXPECT_TRUE(created);
    }
    EXPECT_TRUE(fs::exists(c() / "FRESH.BIN"));
}

TEST_F(DosTest, DirectoriesAreNotFiles) {
    fs::create_directories(c() / "Sub");
    EXPECT_EQ(Open("C:\\SUB", kRead), kNoHandle);
    EXPECT_EQ(LastError(), Error::Denied);
    // Create meets the directory the same way as Open does and must not replace it.
    EXPECT_EQ(Create("C:\\SUB"), kNoHandle);
    EXPECT_EQ(LastError(), Error::Denied);
    EXPECT_EQ(Open("C:\\", kRead), kNoHandle);
}

TEST_F(DosTest, BadHandles) {
    std::array<std::byte, 4> buffer{};
    // Handles 0 to 4 are the devices and 64 files may be open, so files get 5 to 68. The list
    // takes both ends of each range, the first number past the table (69), and values far outside.
    // No file is open yet, so 5 and 68 are bad as well.
    for (Handle h : {-1, 0, 4, 5, 68, 69, 1000}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(Read(h, buffer), -1);
        EXPECT_EQ(LastError(), Error::BadHandle);
        EXPECT_EQ(Write(h, Bytes("x")), -1);
        EXPECT_EQ(Seek(h, 0, Whence::Begin), -1);
        EXPECT_EQ(Length(h), -1);
        EXPECT_FALSE(SetLength(h, 0));
        EXPECT_FALSE(Flush(h));
        EXPECT_FALSE(Close(h));
        EXPECT_EQ(LastError(), Error::BadHandle);
    }
    Handle h = Create("C:\\ONCE.DAT");
    ASSERT_NE(h, kNoHandle);
    EXPECT_TRUE(Close(h));
    // The first Close has freed the handle, so a second one is an error and not a silent success.
    EXPECT_FALSE(Close(h));
    EXPECT_EQ(LastError(), Error::BadHandle);
}

TEST_F(DosTest, TheHandleTableIsBoundedAndReused) {
    WriteHostFile(c() / "F.DAT", "f");
    std::vector<File> files;
    // Opens the same file until the table is full. Each File is moved into the vector, which keeps
    // its handle in use.
    for (;;) {
        File f(Open("C:\\F.DAT", kRead));
        if (!f) {
            break;
        }
        files.push_back(std::move(f));
        // Ends the test if the table turns out to have no bound, where the loop would otherwise go
        // on.
        ASSERT_LE(files.size(), 1000u);
    }
    // Asked before any other service is called, because a success would clear the error.
    EXPECT_EQ(LastError(), Error::TooManyFiles);
    EXPECT_GE(files.size(), 15u);
    EXPECT_EQ(files.size(), 64u);
    // The table is full, so the slot freed here is the only one the next Open can get. The number
    // is noted before the reset.
    Handle freed = files[3].get();
    files[3].reset();
    File again(Open("C:\\F.DAT", kRead));
    EXPECT_EQ(again.get(), freed);
}

TEST_F(DosTest, SetLengthCutsAndExtends) {
    File f(Create("C:\\LEN.DAT"));
    ASSERT_TRUE(f);
    ASSERT_EQ(Write(f.get(), Bytes("0123456789")), 10);
    // Cutting to 4 keeps "0123". Extending to 6 then adds two zeros and does not bring back "45".
    EXPECT_TRUE(SetLength(f.get(), 4));
    EXPECT_EQ(Length(f.get()), 4);
    EXPECT_TRUE(SetLength(f.get(), 6));
    EXPECT_EQ(Length(f.get()), 6);
    // A negative length is refused, and the file keeps its 6 bytes, as the host file shows below.
    EXPECT_FALSE(SetLength(f.get(), -1));
    EXPECT_EQ(LastError(), Error::Invalid);
    f.reset();
    EXPECT_EQ(ReadHostFile(c() / "LEN.DAT"), std::string("0123\0\0", 6));
}

// "F<i>.DAT" and "file <i>", built by appending.
std::string NumberedName(int i) {
    std::string name = "F";
    name += std::to_string(i);
    name += ".DAT";
    return name;
}
std::string NumberedText(int i) {
    std::string text = "file ";
    text += std::to_string(i);
    return text;
}

// The files NumberedName(i) of drive C:, each holding NumberedText(i), left open.
void CreateNumberedFiles(int count, std::vector<File>& files, std::vector<Handle>& handles) {
    for (int i = 0; i < count; ++i) {
        files.emplace_back(Create("C:\\" + NumberedName(i)));
        // A fatal failure returns only from this helper. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that they stop too, instead of going on with fewer files than
        // they asked for.
        ASSERT_TRUE(files.back());
        const std::string text = NumberedText(i);
        ASSERT_EQ(Write(files.back().get(), Bytes(text)), static_cast<int64_t>(text.size()));
        // Only the number is stored here; the File in files owns the handle. handles[i] and
        // files[i] belong together, and a handle is good only until its File is reset.
        handles.push_back(files.back().get());
    }
}

TEST_F(DosTest, FlushTogetherWritesEveryFileThroughAndLeavesThemOpen) {
    // More files than syncs wait side by side, each still open and where it was afterwards.
    std::vector<File> files;
    std::vector<Handle> handles;
    ASSERT_NO_FATAL_FAILURE(CreateNumberedFiles(40, files, handles));
    // This file's flush is started alone and then asked for again with the others, which must not
    // be an error.
    EXPECT_TRUE(StartFlush(handles[0]));
    EXPECT_TRUE(FlushTogether(handles));
    EXPECT_EQ(LastError(), Error::None);
    // Flushing no files at all succeeds.
    EXPECT_TRUE(FlushTogether({}));
    for (int i = 0; i < 40; ++i) {
        // The flush must not move the position: the mark lands right after the text, so file 7
        // holds "file 7!".
        EXPECT_EQ(Write(files[static_cast<std::size_t>(i)].get(), Bytes("!")), 1);
        files[static_cast<std::size_t>(i)].reset();
        EXPECT_EQ(ReadHostFile(c() / NumberedName(i)), NumberedText(i) + "!");
    }
    // A handle that is not open refuses the whole call.
    File open(Create("C:\\OPEN.DAT"));
    // One good handle beside a bad one, so the refusal must come from the second entry.
    const std::vector<Handle> withClosed = {open.get(), kNoHandle};
    EXPECT_FALSE(FlushTogether(withClosed));
    EXPECT_EQ(LastError(), Error::BadHandle);
    EXPECT_FALSE(StartFlush(kNoHandle));
    EXPECT_EQ(LastError(), Error::BadHandle);
}

TEST_F(DosTest, AFlushStartedTogetherGoesOnWhileTheFilesAreUsedAndClosed) {
    // Two flushes in the background at once, their files written to and some closed meanwhile;
    // each Wait tells what FlushTogether would have.
    std::vector<File> files;
    std::vector<Handle> handles;
    ASSERT_NO_FATAL_FAILURE(CreateNumberedFiles(20, files, handles));
    // The 20 handles are split in halves, 0 to 9 and 10 to 19, so no file is in both flushes.
    PendingFlush first = StartFlushTogether(std::span(handles).first(10));
    PendingFlush second = StartFlushTogether(std::span(handles).subspan(10));
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(Write(files[static_cast<std::size_t>(i)].get(), Bytes("!")), 1);
        // The files with even numbers are closed while their flush may still be running; the odd
        // ones stay open until both waits are over. Closing a file must not make the flush fail
        // with BadHandle.
        if (i % 2 == 0) {
            files[static_cast<std::size_t>(i)].reset();
        }
    }
    // Waited for in the opposite order of their start, as neither depends on the other.
    EXPECT_TRUE(second.Wait());
    EXPECT_TRUE(first.Wait());
    EXPECT_EQ(LastError(), Error::None);
    EXPECT_TRUE(first.Wait());  // waited for already
    // A PendingFlush that was never given a flush has nothing to wait for and reports success.
    EXPECT_TRUE(PendingFlush().Wait());
    for (int i = 0; i < 20; ++i) {
        // The even ones are empty by now, so this closes the odd ones; resetting twice does no
        // harm.
        files[static_cast<std::size_t>(i)].reset();
        EXPECT_EQ(ReadHostFile(c() / NumberedName(i)), NumberedText(i) + "!");
    }
    // A handle that is not open refuses the whole flush, at its Wait.
    File open(Create("C:\\OPEN.DAT"));
    const std::vector<Handle> withClosed = {open.get(), kNoHandle};
    PendingFlush refused = StartFlushTogether(withClosed);
    EXPECT_FALSE(refused.Wait());
    EXPECT_EQ(LastError(), Error::BadHandle);
    // One never waited for waits at its end.
    { PendingFlush dropped = StartFlushTogether(std::span(&withClosed[0], 1)); }
}

TEST_F(DosTest, LastErrorIsClearedBySuccess) {
    // An error has to be set first, or finding None after the Create would prove nothing.
    EXPECT_EQ(Open("C:\\NONE", kRead), kNoHandle);
    EXPECT_EQ(LastError(), Error::NotFound);
    File f(Create("C:\\SOME"));
    ASSERT_TRUE(f);
    EXPECT_EQ(LastError(), Error::None);
}

}  // namespace
}  // namespace dos::testing

namespace dos::testing {
namespace {

class RangeCopyTest : public DosTest {
  protected:
    // The base must run first, as it builds the machine. Each byte of the file is the digit of its
    // own offset, so the expected strings show which positions were copied.
    void SetUp() override {
        DosTest::SetUp();
        WriteHostFile(c() / "SRC.DAT", "0123456789");
    }
};

TEST_F(RangeCopyTest, CopiesFromPositionToPosition) {
    File src(Open("C:\\SRC.DAT", kRead));
    File dst(Create("C:\\DST.DAT"));
    ASSERT_TRUE(src && dst);
    ASSERT_EQ(Seek(src.get(), 2, Whence::Begin), 2);
    // Copies "23456". Both positions move by the bytes copied: the source from 2 to 7, the target
    // from 0 to 5.
    RangeCopy r = CopyRange(src.get(), dst.get(), 5);
    EXPECT_EQ(r.read, 5);
    EXPECT_EQ(r.written, 5);
    EXPECT_EQ(LastError(), Error::None);
    EXPECT_EQ(Seek(src.get(), 0, Whence::Current), 7);
    EXPECT_EQ(Seek(dst.get(), 0, Whence::Current), 5);
    // Only "789" is left after position 7, so a count beyond the end copies 3 bytes and is no
    // error. The target now holds "23456789".
    r = CopyRange(src.get(), dst.get(), 100);  // the rest of the source
    EXPECT_EQ(r.read, 3);
    EXPECT_EQ(r.written, 3);
    // At the end of the source the result is 0, not the -1 of a failure.
    r = CopyRange(src.get(), dst.get(), 100);
    EXPECT_EQ(r.read, 0);
    EXPECT_EQ(r.written, 0);
    EXPECT_EQ(CopyRange(src.get(), dst.get(), 0).read, 0);
    // Into the middle of the target, overwriting.
    ASSERT_EQ(Seek(src.get(), 0, Whence::Begin), 0);
    ASSERT_EQ(Seek(dst.get(), 1, Whence::Begin), 1);
    // Puts "01" over the bytes at 1 and 2, so "23456789" becomes "20156789"; the rest of the
    // target stays.
    EXPECT_EQ(CopyRange(src.get(), dst.get(), 2).written, 2);
    dst.reset();
    EXPECT_EQ(ReadHostFile(c() / "DST.DAT"), "20156789");
}

TEST_F(RangeCopyTest, OverlappingCopyInOneFileReadsBeforeItWrites) {
    // Two handles on one file, each with its own position: the source at 0 and the target at 2.
    File in(Open("C:\\SRC.DAT", kRead));
    File out(Open("C:\\SRC.DAT", kReadWrite));
    ASSERT_EQ(Seek(out.get(), 2, Whence::Begin), 2);
    // The source "0123" overlaps its target at 2 to 5. Read whole before writing, it gives "01" +
    // "0123" + "6789". Copied byte by byte from the front, the copy would read its own output and
    // give "0101016789".
    RangeCopy r = CopyRange(in.get(), out.get(), 4);
    EXPECT_EQ(r.read, 4);
    EXPECT_EQ(r.written, 4);
    in.reset();
    out.reset();
    EXPECT_EQ(ReadHostFile(c() / "SRC.DAT"), "0101236789");
}

TEST_F(RangeCopyTest, FailuresAsReadThenWriteWouldFail) {
    File src(Open("C:\\SRC.DAT", kRead));
    File wo(Open("C:\\SRC.DAT", kWrite));
    File dst(Create("C:\\DST.DAT"));
    // A fault of the source or the count shows as read -1, with the reason in LastError: a handle
    // that is not open, one opened only for writing, and a negative count.
    RangeCopy r = CopyRange(99, dst.get(), 4);
    EXPECT_EQ(r.read, -1);
    EXPECT_EQ(LastError(), Error::BadHandle);
    r = CopyRange(wo.get(), dst.get(), 4);
    EXPECT_EQ(r.read, -1);
    EXPECT_EQ(LastError(), Error::Denied);
    r = CopyRange(src.get(), dst.get(), -1);
    EXPECT_EQ(r.read, -1);
    EXPECT_EQ(LastError(), Error::Invalid);
    // The read happens, the write fails: the source has moved on.
    r = CopyRange(src.get(), 99, 4);
    EXPECT_EQ(r.read, 4);
    EXPECT_EQ(r.written, 0);
    EXPECT_EQ(LastError(), Error::BadHandle);
    EXPECT_EQ(Seek(src.get(), 0, Whence::Current), 4);
    // The source is good but cannot be written to, so the fault shows in written and not as a bad
    // handle.
    r = CopyRange(src.get(), src.get(), 2);  // a handle opened for reading only
    EXPECT_EQ(r.written, 0);
    EXPECT_EQ(LastError(), Error::Denied);
    // None of the failed copies has put a byte into the good target.
    EXPECT_EQ(Length(dst.get()), 0);
}

}  // namespace
}  // namespace dos::testing
