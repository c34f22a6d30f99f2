// OpenFile, the search by name and the _l file calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "kernel_machine.h"
#include "platform/kernel/kernel.h"

namespace win {
namespace {

using testing_support::KernelMachine;
using testing_support::ReadHostFile;
using testing_support::WriteHostFile;

// Views the text as bytes without copying it, so the text must outlive the call that takes the
// span. The string literals passed below do.
std::span<const std::byte> Bytes(std::string_view s) {
    return std::as_bytes(std::span<const char>(s.data(), s.size()));
}

// Reads from the current position, not from the start, in pieces of up to 64 bytes, so callers
// seek first when they want earlier bytes. A negative count ends the loop like a zero does: a read
// error shows up as short text in the caller's comparison.
std::string ReadAll(HFILE h) {
    std::string out;
    std::byte buffer[64];
    for (;;) {
        int64_t n = _lread(h, buffer);
        if (n <= 0) {
            return out;
        }
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    }
}

// Texts of different lengths compare unequal, because std::ranges::equal checks that both ranges
// end together. The casts keep characters above 127 from reaching std::toupper as negative values,
// which is undefined behaviour.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

class Files : public KernelMachine {
  protected:
    // The search path has to be set here, because SetUp builds the machine from config_ after the
    // constructor has run. The base constructor has already made c_, so both directories can be
    // created in it.
    Files() {
        config_.searchPath = {"C:\\PATH1", "C:\\PATH2"};
        std::filesystem::create_directories(c_ / "PATH1");
        std::filesystem::create_directories(c_ / "PATH2");
    }
};

// A copy of the file lies in each of the five places, with a text naming the place. Each round
// checks that the first remaining copy wins and then removes it, so the next round must find the
// next place.
TEST_F(Files, ABareNameIsSearchedInOrder) {
    WriteHostFile(c_ / "WORK" / "FIND.DAT", "work");
    WriteHostFile(c_ / "WINDOWS" / "find.dat", "windows");
    WriteHostFile(c_ / "WINDOWS" / "SYSTEM" / "FIND.DAT", "system");
    WriteHostFile(c_ / "PATH1" / "FIND.DAT", "path1");
    WriteHostFile(c_ / "PATH2" / "FIND.DAT", "path2");
    const std::vector<std::pair<std::string, std::filesystem::path>> order = {
        {"C:\\WORK\\FIND.DAT", c_ / "WORK" / "FIND.DAT"},
        {"C:\\WINDOWS\\find.dat", c_ / "WINDOWS" / "find.dat"},
        {"C:\\WINDOWS\\SYSTEM\\FIND.DAT", c_ / "WINDOWS" / "SYSTEM" / "FIND.DAT"},
        {"C:\\PATH1\\FIND.DAT", c_ / "PATH1" / "FIND.DAT"},
        {"C:\\PATH2\\FIND.DAT", c_ / "PATH2" / "FIND.DAT"},
    };
    for (const auto& [dosPath, host] : order) {
        // The spelling asked for matches neither FIND.DAT nor find.dat on the host, so this also
        // needs a lookup that ignores case. The results are compared without regard to case too,
        // which leaves open whose spelling is returned.
        std::optional<std::string> found = SearchFile("Find.Dat");
        ASSERT_TRUE(found) << dosPath;
        EXPECT_TRUE(EqualsIgnoringCase(*found, dosPath)) << *found << " vs " << dosPath;
        OFSTRUCT of;
        HFILE h = OpenFile("find.dat", of, OF_READ);
        ASSERT_NE(h, HFILE_ERROR);
        EXPECT_TRUE(EqualsIgnoringCase(of.pathName, dosPath)) << of.pathName;
        // The contents prove that the opened file is the one whose path was reported.
        EXPECT_EQ(ReadAll(h), ReadHostFile(host));
        EXPECT_EQ(_lclose(h), 0);
        std::filesystem::remove(host);
    }
    EXPECT_FALSE(SearchFile("FIND.DAT"));
    OFSTRUCT of;
    EXPECT_EQ(OpenFile("FIND.DAT", of, OF_READ), HFILE_ERROR);
    // 2 is the DOS error for a file that was not found.
    EXPECT_EQ(of.errorCode, 2);
}

class DefaultSearch : public KernelMachine {};

TEST_F(DefaultSearch, LooksInTheWindowsDirectoryAndItsSystemOnly) {
    // This fixture leaves searchPath as KernelConfig sets it, and ELSEWHERE is neither the working
    // directory nor a Windows one, so the file there stays unseen.
    WriteHostFile(c_ / "ELSEWHERE" / "ONLY.DAT", "x");
    EXPECT_FALSE(SearchFile("ONLY.DAT"));
    WriteHostFile(c_ / "WINDOWS" / "SYSTEM" / "ONLY.DAT", "x");
    EXPECT_EQ(SearchFile("ONLY.DAT"), "C:\\WINDOWS\\SYSTEM\\ONLY.DAT");
    // The copies are added from the last place to the first. The one in SYSTEM still exists here,
    // so finding this one shows that WINDOWS comes before SYSTEM.
    WriteHostFile(c_ / "WINDOWS" / "ONLY.DAT", "x");
    EXPECT_EQ(SearchFile("ONLY.DAT"), "C:\\WINDOWS\\ONLY.DAT");
}

TEST_F(Files, ANameWithADirectoryIsNotSearched) {
    // WINDOWS is a searched place, so joining the relative name to each place would find this
    // file. The lookup must fail until the same relative path exists under the working directory.
    WriteHostFile(c_ / "WINDOWS" / "SUB" / "X.DAT", "x");
    EXPECT_FALSE(SearchFile("SUB\\X.DAT"));
    EXPECT_FALSE(SearchFile("C:X.DAT"));
    WriteHostFile(c_ / "WORK" / "SUB" / "X.DAT", "x");
    EXPECT_EQ(SearchFile("SUB\\X.DAT"), "C:\\WORK\\SUB\\X.DAT");
    EXPECT_EQ(SearchFile("C:\\WINDOWS\\SUB\\X.DAT"), "C:\\WINDOWS\\SUB\\X.DAT");
}

TEST_F(Files, ADirectoryIsNotFound) {
    std::filesystem::create_directories(c_ / "WORK" / "THING");
    // WORK is looked at before WINDOWS, so the directory of the same name is met first and has to
    // be passed over for the file.
    WriteHostFile(c_ / "WINDOWS" / "THING", "file");
    EXPECT_EQ(SearchFile("THING"), "C:\\WINDOWS\\THING");
}

TEST_F(Files, ExistTestOpensNothing) {
    WriteHostFile(c_ / "WINDOWS" / "SYSTEM" / "HERE.DLL", "");
    OFSTRUCT of;
    // A successful existence test returns 0 and not a handle to use, so there is nothing for the
    // caller to close.
    EXPECT_EQ(OpenFile("HERE.DLL", of, OF_EXIST), 0);
    EXPECT_EQ(of.pathName, "C:\\WINDOWS\\SYSTEM\\HERE.DLL");
    EXPECT_EQ(of.errorCode, 0);
    // The same OFSTRUCT is used again, so the error code has to change from the 0 of the call
    // before to 2.
    EXPECT_EQ(OpenFile("GONE.DLL", of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(of.errorCode, 2);
    // Every handle was closed again: the file can be removed and the test repeated many times.
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(OpenFile("HERE.DLL", of, OF_EXIST), 0);
    }
    EXPECT_TRUE(dos::Remove("C:\\WINDOWS\\SYSTEM\\HERE.DLL"));
}

TEST_F(Files, CreateWriteSeekRead) {
    // The file in WINDOWS is a decoy: an ordinary open would find it by searching, but OF_CREATE
    // must make a new file in the working directory and leave the decoy as it is.
    WriteHostFile(c_ / "WINDOWS" / "NEW.DAT", "not this one");
    OFSTRUCT of;
    HFILE h = OpenFile("NEW.DAT", of, OF_CREATE | OF_READWRITE);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(of.pathName, "C:\\WORK\\NEW.DAT");
    EXPECT_EQ(_lwrite(h, Bytes("hello world")), 11);
    EXPECT_EQ(_llseek(h, 6, 0), 6);
    EXPECT_EQ(ReadAll(h), "world");
    // Origin 0 counts from the start, 1 from the current position and 2 from the end. The file has
    // 11 bytes, so -5 from the end gives 6, and -1 from there gives 5. Origin 3 does not exist and
    // gives -1.
    EXPECT_EQ(_llseek(h, -5, 2), 6);
    EXPECT_EQ(_llseek(h, -1, 1), 5);
    EXPECT_EQ(_llseek(h, 0, 3), -1);
    EXPECT_EQ(_lclose(h), 0);
    // The first close gave the handle up, so closing it again must fail.
    EXPECT_EQ(_lclose(h), HFILE_ERROR);
    EXPECT_EQ(ReadHostFile(c_ / "WORK" / "NEW.DAT"), "hello world");
    EXPECT_EQ(ReadHostFile(c_ / "WINDOWS" / "NEW.DAT"), "not this one");

    // OF_CREATE empties an existing file.
    h = OpenFile("C:\\WORK\\NEW.DAT", of, OF_CREATE);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(_lclose(h), 0);
    EXPECT_EQ(ReadHostFile(c_ / "WORK" / "NEW.DAT"), "");
}

TEST_F(Files, AccessModes) {
    WriteHostFile(c_ / "WORK" / "DATA.PIM", "abc");
    OFSTRUCT of;
    HFILE h = OpenFile("DATA.PIM", of, OF_READ);
    ASSERT_NE(h, HFILE_ERROR);
    // Accepts both 0 bytes written and a negative error, as long as nothing is written through a
    // handle opened for reading.
    EXPECT_LT(_lwrite(h, Bytes("x")), 1);
    EXPECT_EQ(_lclose(h), 0);

    h = OpenFile("DATA.PIM", of, OF_READWRITE);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(_lwrite(h, Bytes("X")), 1);
    // The write moved the position to 1, so reading without this seek would give only "bc". The
    // result "Xbc" also shows that OF_READWRITE overwrites in place and does not empty the file.
    EXPECT_EQ(_llseek(h, 0, 0), 0);
    EXPECT_EQ(ReadAll(h), "Xbc");
    EXPECT_EQ(_lclose(h), 0);

    ASSERT_TRUE(dos::SetReadOnly("C:\\WORK\\DATA.PIM", true));
    EXPECT_EQ(OpenFile("DATA.PIM", of, OF_WRITE), HFILE_ERROR);
    // 5 is the DOS error for access denied. The file is found, so this must not be the 2 of a
    // failed search.
    EXPECT_EQ(of.errorCode, 5);
    ASSERT_TRUE(dos::SetReadOnly("C:\\WORK\\DATA.PIM", false));
}

TEST_F(Files, DeleteTakesOnlyTheNamedFile) {
    // The file exists only in a searched directory. A bare name with OF_DELETE must fail and not
    // search, or it would delete a file the caller never named; the full path then deletes it.
    WriteHostFile(c_ / "WINDOWS" / "OLD.DAT", "keep");
    OFSTRUCT of;
    EXPECT_EQ(OpenFile("OLD.DAT", of, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(of.errorCode, 2);
    EXPECT_TRUE(std::filesystem::exists(c_ / "WINDOWS" / "OLD.DAT"));
    EXPECT_EQ(OpenFile("C:\\WINDOWS\\OLD.DAT", of, OF_DELETE), 0);
    EXPECT_EQ(of.pathName, "C:\\WINDOWS\\OLD.DAT");
    EXPECT_FALSE(std::filesystem::exists(c_ / "WINDOWS" / "OLD.DAT"));
}

TEST_F(Files, ParseFillsTheFullPathOnly) {
    OFSTRUCT of;
    // The name is joined to C:\WORK and "sub\.." cancels out as text, since no directory sub was
    // made. The lower case of x.dat is kept.
    EXPECT_EQ(OpenFile("sub\\..\\x.dat", of, OF_PARSE), 0);
    EXPECT_EQ(of.pathName, "C:\\WORK\\x.dat");
    EXPECT_FALSE(std::filesystem::exists(c_ / "WORK" / "x.dat"));
}

TEST_F(Files, ThePathNameHoldsAtMost127Characters) {
    // "C:" and 15 directories of 8 characters with their backslashes: 122 characters.
    std::string path = "C:";
    for (int i = 0; i < 15; ++i) {
        // Adding 10000 and dropping the first digit pads the number to four digits: 3 becomes
        // 10003 and then "0003". Each part is thus a backslash and seven characters, 8 in all.
        path += "\\DIR" + std::to_string(10000 + i).substr(1);
    }
    OFSTRUCT of;
    ASSERT_EQ(OpenFile(path + "\\A.B", of, OF_PARSE), 0);
    // 122 and the 4 characters of "\A.B" make 126, which fits. The 13 characters of
    // "\ABCDEFGH.IJK" would make 135, so that call fails, and even then the stored path must keep
    // to the limit.
    EXPECT_EQ(of.pathName.size(), path.size() + 4);
    EXPECT_EQ(OpenFile(path + "\\ABCDEFGH.IJK", of, OF_PARSE), HFILE_ERROR);
    EXPECT_NE(of.errorCode, 0);
    EXPECT_LE(of.pathName.size(), 127u);
}

}  // namespace
}  // namespace win
