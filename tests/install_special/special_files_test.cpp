// InstallSpecialFile: the header checks, packed files, packed list archives, list archives of
// packed files, the local copy and the clean-up of every temporary file and directory.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "install/transfer/special_files.h"
#include "tests/install_special/special_machine.h"
#include "tools/instpack/special_file.h"

namespace install::testing {
namespace {

// Holds the return value together with the destination as the call left it, because
// InstallSpecialFile may shorten that string to a directory.
struct Outcome {
    int16_t result;
    std::string destination;
};

// Puts the file on the diskette under its name and creates C:\APP before the call, so APP appears
// in the C: tree even when nothing is installed. The destination is taken by value: the callee
// edits this copy, which goes back in the Outcome.
Outcome Install(SpecialMachine& m, std::string_view name, std::span<const uint8_t> file,
                std::string destination) {
    m.Put('A', name, file);
    std::filesystem::create_directories(m.HostPath('C') / "APP");
    const int16_t r = InstallSpecialFile(m.context(), m.split, RecordNamed(name),
                                         "A:\\" + std::string(name), destination);
    return {r, destination};
}

// One refused file. The what field becomes the suffix of the test name, so it must be unique and
// contain no spaces or punctuation; message is the whole text of the one box expected.
struct BadHeader {
    const char* what;
    Bytes file;
    std::string message;
};

class HeaderRefused : public ::testing::TestWithParam<BadHeader> {};

// The expected tree holds APP but no TEMP, unlike in the tests that get past the header: these
// files must be refused before a temporary directory is made.
TEST_P(HeaderRefused, ReportsAndInstallsNothing) {
    SpecialMachine m;
    const Outcome o = Install(m, "X.PAK", GetParam().file, "C:\\APP\\X.DAT");
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(m.BoxTexts(), (std::vector<std::string>{GetParam().message}));
    EXPECT_EQ(m.Tree('C'), (std::vector<std::string>{"APP"}));
}

// Errors 68 and 69 give the record's bare name, error 43 the full path. The version is printed in
// decimal and the type in unpadded hex. ShortHeader has an accepted version, type and compression
// byte, so only its length of seven bytes can make it fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderRefused,
    ::testing::Values(
        BadHeader{"Version5", WithHeader(5, 2, 0, 0x55, Bytes{0, 0}),
                  "Cannot process special file X.PAK: incompatible version number - 5   (INFO 68)"},
        BadHeader{"Type7", WithHeader(6, 7, 0, 0x55, Bytes{0, 0}),
                  "Cannot process special file X.PAK: unknown file type - 0x7.   (INFO 69)"},
        BadHeader{"Type0x11", WithHeader(6, 0x11, 0, 0x55, Bytes{0, 0}),
                  "Cannot process special file X.PAK: unknown file type - 0x11.   (INFO 69)"},
        BadHeader{"ShortHeader", Bytes{6, 2, 0, 0x55, 0, 0, 0},
                  "Read failed for input file A:\\X.PAK.   (INFO 43)"}),
    [](const ::testing::TestParamInfo<BadHeader>& info) { return std::string(info.param.what); });

// The compression bytes 0 and 0x12 are reported as one 16-bit value with the low byte first, hence
// 0x1200. Without a local copy the message names the diskette's path, which is fixed and can be
// compared in full.
TEST(SpecialFiles, CompressionOtherThan55IsError70) {
    MachineOptions o;
    o.freeOnC = 4;  // no room for a local copy: the diskette's file is unpacked directly
    SpecialMachine m(o);
    const Outcome r = Install(m, "X.PAK", WithHeader(6, 2, 0, 0x12, Bytes{0, 0}), "C:\\APP\\X.DAT");
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(m.BoxTexts(), (std::vector<std::string>{"Cannot uncompress special file A:\\X.PAK: "
                                                      "unknown compression type - 0x1200.   (INFO "
                                                      "70)"}));
    EXPECT_TRUE(m.TempEntries().empty());
}

// Calls InstallSpecialFile directly because the Install helper would first create the file that
// has to be missing.
TEST(SpecialFiles, MissingSourceIsError40) {
    SpecialMachine m;
    std::string destination = "C:\\X.DAT";
    EXPECT_EQ(
        InstallSpecialFile(m.context(), m.split, RecordNamed("X.PAK"), "A:\\X.PAK", destination),
        0);
    EXPECT_EQ(
        m.BoxTexts(),
        (std::vector<std::string>{"Could not open input file A:\\X.PAK for reading.   (INFO 40)"}));
}

// The local copy: made in C:\TEMP when the drive has room for the packed file and its
// expanded form, and gone afterwards; without room the diskette is read directly. Both install
// the same bytes.
TEST(SpecialFiles, PackedFileWithAndWithoutRoomForTheLocalCopy) {
    // Repetitive text whose letters move up by one every 5000 bytes: byte 0 is 'i', byte 5000 is
    // 'i' + 1 = 'j', and the last block is shifted by 7. The highest value, 't' + 7 = 123, still
    // fits a byte.
    const Bytes data = [] {
        Bytes d;
        for (int i = 0; i < 40000; ++i) {
            d.push_back(static_cast<uint8_t>("install "[i % 8] + i / 5000));
        }
        return d;
    }();
    const Bytes packed = instpack::MakePackedFile(data);
    const uint64_t needed = packed.size() + data.size();
    // No limit, one byte more than needed, exactly what is needed: the room must exceed both.
    for (const std::optional<uint64_t> free :
         {std::optional<uint64_t>{}, std::optional<uint64_t>{needed + 1},
          std::optional<uint64_t>{needed}}) {
        // The comparison is strict: free space equal to needed counts as no room, which the third
        // case checks.
        const bool room = !free || *free > needed;
        MachineOptions o;
        o.freeOnC = free;
        SpecialMachine m(o);
        // The copy is gone when the call returns, so the hook measures it during the run. The
        // maximum is kept because a copy may be seen half written; it must reach the full packed
        // size, or stay 0 when the diskette is read directly.
        std::size_t largestLocal = 0;
        m.during = [&] {
            for (const std::string& e : m.TempEntries()) {
                if (e.rfind("~SPC", 0) == 0) {
                    largestLocal = std::max<std::size_t>(
                        largestLocal, std::filesystem::file_size(m.HostPath('C') / "TEMP" / e));
                }
            }
        };
        const Outcome r = Install(m, "X.PAK", packed, "C:\\APP\\X.DAT");
        EXPECT_EQ(r.result, 1) << room;
        EXPECT_EQ(r.destination, "C:\\APP\\X.DAT");
        EXPECT_EQ(m.Get('C', "APP/X.DAT"), data) << room;
        EXPECT_EQ(largestLocal, room ? packed.size() : 0u) << room;
        EXPECT_TRUE(m.TempEntries().empty()) << room;
        EXPECT_TRUE(m.BoxTexts().empty());
    }
}

TEST(SpecialFiles, TruncatedPackedFileLeavesNothing) {
    SpecialMachine m;
    Bytes packed = instpack::MakePackedFile(Bytes(20000, 'r'));
    // Cutting three bytes off the end leaves the header whole, so the failure comes while
    // unpacking and not from the header checks.
    packed.resize(packed.size() - 3);
    const Outcome r = Install(m, "X.PAK", packed, "C:\\APP\\X.DAT");
    EXPECT_EQ(r.result, 0);
    ASSERT_EQ(m.BoxTexts().size(), 1u);
    EXPECT_NE(m.BoxTexts()[0].find("(INFO 67)"), std::string::npos);
    // TEMP is there but X.DAT is not: output already unpacked when the input runs out must not
    // stay behind.
    EXPECT_EQ(m.Tree('C'), (std::vector<std::string>{"APP", "TEMP"}));
}

TEST(SpecialFiles, PackedListArchiveWritesItsMembersAndDropsTheUnpackedArchive) {
    SpecialMachine m;
    const Bytes archive = instpack::MakeListArchive(
        3, {{"A.TXT", ToBytes("first")}, {"B.TXT", Bytes(9000, 'b')}, {"C.TXT", {}}});
    // The archive is unpacked under the destination's name, DOCS.LST, and its members go into the
    // same directory. Afterwards DOCS.LST must be missing from the tree and the returned
    // destination cut to C:\APP\.
    const Outcome r = Install(m, "DOCS.PLA", archive, "C:\\APP\\DOCS.LST");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.destination, "C:\\APP\\");
    EXPECT_EQ(m.Tree('C'),
              (std::vector<std::string>{"APP", "APP/A.TXT", "APP/B.TXT", "APP/C.TXT", "TEMP"}));
    EXPECT_EQ(m.Get('C', "APP/B.TXT"), Bytes(9000, 'b'));
    EXPECT_TRUE(m.TempEntries().empty());
}

// A member under the destination's own name would be written over the archive while it is
// read: it is refused, and the members before it are intact.
TEST(SpecialFiles, PackedListArchiveMemberWithTheDestinationsNameIsRefused) {
    SpecialMachine m;
    const Bytes archive = instpack::MakeListArchive(
        3, {{"A.TXT", ToBytes("first")}, {"DOCS.LST", ToBytes("clash")}, {"C.TXT", ToBytes("c")}});
    // The destination is in lower case and the member in upper case, so the clash is found only if
    // the names are compared without regard to case.
    const Outcome r = Install(m, "DOCS.PLA", archive, "C:\\APP\\docs.lst");
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(m.BoxTexts(), (std::vector<std::string>{
                                "Improper header format in packed file C:\\APP\\docs.lst.   (INFO "
                                "67)"}));
    // C.TXT has a valid name but follows the refused member, so it is not written: extraction ends
    // at the first bad entry.
    EXPECT_EQ(m.Tree('C'), (std::vector<std::string>{"APP", "APP/A.TXT", "TEMP"}));
    EXPECT_EQ(m.Get('C', "APP/A.TXT"), ToBytes("first"));
}

// The local copy of a packed list archive goes as soon as the archive is unpacked: it does not
// take room on the drive while the members are written.
TEST(SpecialFiles, PackedListArchiveDropsItsLocalCopyBeforeTheMembersAreWritten) {
    SpecialMachine m;
    // Guards the test against passing for nothing: if no local copy was ever seen,
    // localWhileWriting would stay false without proving anything.
    bool localSeen = false;
    bool localWhileWriting = false;
    m.during = [&] {
        bool local = false;
        for (const std::string& e : m.TempEntries()) {
            local = local || e.rfind("~SPC", 0) == 0;
        }
        localSeen = localSeen || local;
        // A.TXT on the drive shows that member writing has begun. The large B.TXT after it keeps
        // the job running, so the hook can still catch a copy that was left too long.
        localWhileWriting = localWhileWriting || (local && m.Get('C', "APP/A.TXT"));
    };
    const Bytes archive =
        instpack::MakeListArchive(3, {{"A.TXT", Bytes(70000, 'a')}, {"B.TXT", Bytes(70000, 'b')}});
    const Outcome r = Install(m, "DOCS.PLA", archive, "C:\\APP\\DOCS.LST");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(m.Get('C', "APP/B.TXT"), Bytes(70000, 'b'));
    EXPECT_TRUE(localSeen);
    EXPECT_FALSE(localWhileWriting);
    EXPECT_TRUE(m.TempEntries().empty());
}

TEST(SpecialFiles, ListArchiveOfPackedFilesUnpacksEachMember) {
    SpecialMachine m;
    std::vector<std::string> dirsSeen;
    m.during = [&] {
        for (const std::string& e : m.TempEntries()) {
            // Counts directories only, so a plain file with the same prefix does not satisfy the
            // check. One directory may be recorded several times; the test only needs the list not
            // to be empty.
            if (e.rfind("~PCK", 0) == 0 &&
                std::filesystem::is_directory(m.HostPath('C') / "TEMP" / e)) {
                dirsSeen.push_back(e);
            }
        }
    };
    Bytes archive = instpack::MakeListArchive(
        4, {{"ONE.DAT", Bytes(5000, '1')}, {"TWO.DAT", ToBytes("two")}, {"NIL.DAT", {}}});
    const Outcome r = Install(m, "PACKS.ARC", archive, "C:\\APP\\PACKS.ARC");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.destination, "C:\\APP\\");
    EXPECT_EQ(m.Get('C', "APP/ONE.DAT"), Bytes(5000, '1'));
    EXPECT_EQ(m.Get('C', "APP/TWO.DAT"), ToBytes("two"));
    // An empty member must exist as a file of size zero; a missing file would not compare equal to
    // Bytes{}.
    EXPECT_EQ(m.Get('C', "APP/NIL.DAT"), Bytes{});
    EXPECT_FALSE(dirsSeen.empty());
    EXPECT_TRUE(m.TempEntries().empty());
    EXPECT_TRUE(m.BoxTexts().empty());
}

TEST(SpecialFiles, ListArchiveOfPackedFilesIgnoresEachMembersOwnHeader) {
    SpecialMachine m;
    // A literal byte is coded as its value plus one and code 0 ends the stream, so 'h' (104) is
    // written as 105. The 0xEE header would be refused at the top level, yet the member still
    // unpacks to "hi".
    const Bytes member = WithHeader(0xEE, 0xEE, 0xEE, 0xEE, CodeStream({'h' + 1, 'i' + 1, 0}));
    // The size in the list is that of the packed member including its own header, not of the two
    // bytes it expands to.
    Bytes list = ToBytes("HI.TXT " + std::to_string(member.size()) + "|");
    list.insert(list.end(), member.begin(), member.end());
    const Outcome r = Install(m, "PACKS.ARC", WithHeader(6, 4, 0, 0x55, list), "C:\\APP\\P");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(m.Get('C', "APP/HI.TXT"), ToBytes("hi"));
    EXPECT_TRUE(m.TempEntries().empty());
}

TEST(SpecialFiles, EmptyListOfPackedFilesSucceeds) {
    SpecialMachine m;
    const Outcome r =
        Install(m, "PACKS.ARC", WithHeader(6, 4, 0, 0x55, ToBytes("|")), "C:\\APP\\P");
    // A lone separator is a complete list with no members, which counts as success and not as a
    // format error.
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(m.Tree('C'), (std::vector<std::string>{"APP", "TEMP"}));
    EXPECT_TRUE(m.BoxTexts().empty());
}

TEST(SpecialFiles, FailingMemberOfPackedFilesCleansUpTheTemporaryDirectory) {
    SpecialMachine m;
    const Bytes bad = WithHeader(6, 2, 0, 0x55, CodeStream({'x' + 1}));  // no end code
    Bytes list = ToBytes("BAD.DAT " + std::to_string(bad.size()) + "|");
    list.insert(list.end(), bad.begin(), bad.end());
    const Outcome r = Install(m, "PACKS.ARC", WithHeader(6, 4, 0, 0x55, list), "C:\\APP\\P");
    EXPECT_EQ(r.result, 0);
    ASSERT_EQ(m.BoxTexts().size(), 1u);
    // Compares only the end of the message: it names the member's file, not PACKS.ARC, and the
    // directory before that name is left open.
    EXPECT_NE(m.BoxTexts()[0].find("BAD.DAT.   (INFO 67)"), std::string::npos) << m.BoxTexts()[0];
    EXPECT_FALSE(m.Get('C', "APP/BAD.DAT"));
    EXPECT_TRUE(m.TempEntries().empty());
}

TEST(SpecialFiles, CancelDuringALargeArchiveLeavesNoTemporaryFile) {
    for (int cancelAt : {1, 3, 6, 12, 1000}) {
        SpecialMachine m;
        m.cancelAfter = cancelAt;
        Bytes big(200000);
        for (std::size_t i = 0; i < big.size(); ++i) {
            // The pattern runs through values below 251 and repeats every 251 bytes; for example
            // byte 9 is 279 % 251 = 28.
            big[i] = static_cast<uint8_t>(i * 31 % 251);
        }
        for (uint8_t type : {uint8_t{1}, uint8_t{3}, uint8_t{4}}) {
            // The machine is shared by the three types, so the count restarts for each job. The
            // expected result is then worked out from the pumps that job really made: with
            // cancelAt 1000, a job that ends after fewer pumps must succeed.
            m.pumps = 0;
            const Outcome r =
                Install(m, "BIG.ARC", instpack::MakeListArchive(type, {{"BIG.DAT", big}}),
                        "C:\\APP\\BIG.ARC");
            // A cancel after the last pump of the job has no effect.
            EXPECT_EQ(r.result, m.pumps >= cancelAt ? 0 : 1) << cancelAt << " " << int{type};
            EXPECT_TRUE(m.TempEntries().empty()) << cancelAt << " " << int{type};
            if (r.result == 1) {
                EXPECT_EQ(m.Get('C', "APP/BIG.DAT"), big);
            }
        }
        // Checked once for all three types: a cancelled job returns 0 like a failed one, but shows
        // no box.
        EXPECT_TRUE(m.BoxTexts().empty());
    }
}

}  // namespace
}  // namespace install::testing
