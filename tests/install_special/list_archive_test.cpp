// List archives (type 1) and the member-name rule, extracted through InstallSpecialFile.
#include <string>

#include <gtest/gtest.h>

#include "install/transfer/list_archive.h"
#include "install/transfer/special_files.h"
#include "tests/install_special/special_machine.h"
#include "tools/instpack/special_file.h"

namespace install::testing {
namespace {

const std::string kBadFormat = "Improper header format in packed file A:\\DOCS.ARC.   (INFO 67)";

// Installs A:\DOCS.ARC into C:\APP\.
int16_t InstallArchive(SpecialMachine& m, std::span<const uint8_t> archive) {
    m.Put('A', "DOCS.ARC", archive);
    std::string destination = "C:\\APP\\DOCS.ARC";
    std::filesystem::create_directories(m.HostPath('C') / "APP");
    return InstallSpecialFile(m.context(), m.split, RecordNamed("DOCS.ARC"), "A:\\DOCS.ARC",
                              destination);
}

// Extracts A:\DOCS.ARC straight from the diskette into C:\APP\.
int32_t Extract(SpecialMachine& m, std::span<const uint8_t> archive) {
    m.Put('A', "DOCS.ARC", archive);
    std::filesystem::create_directories(m.HostPath('C') / "APP");
    return ExtractListArchive(m.context(), "A:\\DOCS.ARC", "C:\\APP\\");
}

TEST(ListArchive, MembersBecomeFilesUnderTheirNamesAndSizeZeroIsEmpty) {
    SpecialMachine m;
    const Bytes archive = instpack::MakeListArchive(
        1, {{"README.TXT", ToBytes("read me\r\n")}, {"EMPTY.DAT", {}}, {"B.BIN", {0, 1, 2, 0x7C}}});
    m.Put('A', "DOCS.ARC", archive);
    std::string destination = "C:\\APP\\DOCS.ARC";
    std::filesystem::create_directories(m.HostPath('C') / "APP");
    ASSERT_EQ(InstallSpecialFile(m.context(), m.split, RecordNamed("DOCS.ARC"), "A:\\DOCS.ARC",
                                 destination),
              1);
    EXPECT_EQ(destination, "C:\\APP\\");
    EXPECT_EQ(m.Get('C', "APP/README.TXT"), ToBytes("read me\r\n"));
    EXPECT_EQ(m.Get('C', "APP/EMPTY.DAT"), Bytes{});
    EXPECT_EQ(m.Get('C', "APP/B.BIN"), (Bytes{0, 1, 2, 0x7C}));
    EXPECT_FALSE(m.Get('C', "APP/DOCS.ARC"));
    EXPECT_TRUE(m.BoxTexts().empty());
    EXPECT_TRUE(m.TempEntries().empty());
    EXPECT_TRUE(m.Get('A', "DOCS.ARC"));  // the diskette's file stays
}

TEST(ListArchive, EmptyListWritesNothingAndSucceeds) {
    SpecialMachine m;
    EXPECT_EQ(InstallArchive(m, WithHeader(6, 1, 0, 0, ToBytes("|"))), 1);
    EXPECT_EQ(m.Tree('C'), (std::vector<std::string>{"APP", "TEMP"}));
    EXPECT_TRUE(m.BoxTexts().empty());
}

// An archive that ends inside a member is damaged: the members before it stay, the one cut short
// is not written at all (not even under a temporary name).
TEST(ListArchive, ArchiveShorterThanItsListIsDamagedAndTheShortMemberIsNotWritten) {
    for (const char* list : {"A.TXT 3\r\nB.TXT 10|abcXY", "A.TXT 3\r\nB.TXT 2000000000|abcXY"}) {
        SCOPED_TRACE(list);
        SpecialMachine m;
        EXPECT_EQ(InstallArchive(m, WithHeader(6, 1, 0, 0, ToBytes(list))), 0);
        EXPECT_EQ(m.Get('C', "APP/A.TXT"), ToBytes("abc"));
        EXPECT_EQ(m.Tree('C'), (std::vector<std::string>{"APP", "APP/A.TXT", "TEMP"}));
        // The archive is read from its local copy, which the message names.
        ASSERT_EQ(m.BoxTexts().size(), 1u);
        EXPECT_EQ(m.BoxTexts()[0].rfind("Improper header format in packed file C:\\TEMP\\~SPC", 0),
                  0u)
            << m.BoxTexts()[0];
        EXPECT_TRUE(m.TempEntries().empty());
    }
}

TEST(ListArchive, LongListIsReadAcrossChunks) {
    SpecialMachine m;
    std::vector<instpack::ArchiveMember> members;
    for (int i = 0; i < 60; ++i) {
        std::string name = "M";
        name += std::to_string(i);
        name += ".TXT";
        members.push_back({name, ToBytes(std::to_string(i * i))});
    }
    ASSERT_EQ(InstallArchive(m, instpack::MakeListArchive(1, members)), 1);
    for (const auto& member : members) {
        EXPECT_EQ(m.Get('C', "APP/" + member.name), member.data) << member.name;
    }
}

// A destination without a backslash is cut to its drive letter and colon, for each kind of list
// archive; a packed list archive unpacked there is gone afterwards.
TEST(ListArchive, DestinationWithoutBackslashIsCutToTheDrive) {
    for (uint8_t type : {uint8_t{1}, uint8_t{3}, uint8_t{4}}) {
        SpecialMachine m;
        m.Put('A', "DOCS.ARC", instpack::MakeListArchive(type, {{"ONE.TXT", ToBytes("1")}}));
        std::string destination = "C:DOCS.ARC";
        ASSERT_EQ(InstallSpecialFile(m.context(), m.split, RecordNamed("DOCS.ARC"), "A:\\DOCS.ARC",
                                     destination),
                  1)
            << int{type};
        EXPECT_EQ(destination, "C:") << int{type};
        EXPECT_EQ(m.Tree('C'), (std::vector<std::string>{"ONE.TXT", "TEMP"})) << int{type};
        EXPECT_EQ(m.Get('C', "ONE.TXT"), ToBytes("1")) << int{type};
        EXPECT_TRUE(m.BoxTexts().empty()) << int{type};
    }
}

struct BadList {
    const char* what;
    const char* data;  // after the header
};

class ListArchiveRefused : public ::testing::TestWithParam<BadList> {};

// Each is error 67 naming the archive; the good member before the bad line stays, and nothing
// is written anywhere but the destination directory.
TEST_P(ListArchiveRefused, IsError67AndWritesNothingOutside) {
    SpecialMachine m;
    EXPECT_EQ(Extract(m, WithHeader(6, 1, 0, 0, ToBytes(GetParam().data))), -1);
    EXPECT_EQ(m.BoxTexts(), (std::vector<std::string>{kBadFormat}));
    for (const std::string& entry : m.Tree('C')) {
        EXPECT_TRUE(entry == "APP" || entry == "APP/OK.TXT" || entry == "TEMP") << entry;
    }
    EXPECT_EQ(m.Tree('A'), (std::vector<std::string>{"DOCS.ARC"}));
    EXPECT_TRUE(m.TempEntries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListArchiveRefused,
    ::testing::Values(BadList{"NoSeparator", "OK.TXT 2\r\nB 1"}, BadList{"HeaderOnly", ""},
                      BadList{"NameWithoutSize", "OK.TXT 1\r\nLONELY|ab"},
                      BadList{"EmptyLine", "OK.TXT 1\r\n\r\nB.TXT 1|ab"},
                      BadList{"NegativeSize", "OK.TXT 1\r\nB.TXT -1|ab"},
                      BadList{"SizeBeyond32Bits", "OK.TXT 1\r\nB.TXT 4294967296|ab"},
                      BadList{"ParentDirectory", "OK.TXT 1\r\n..\\EVIL.TXT 1|ab"},
                      BadList{"DotDot", "OK.TXT 1\r\n.. 1|ab"},
                      BadList{"Subdirectory", "OK.TXT 1\r\nSUB\\EVIL.TXT 1|ab"},
                      BadList{"Slash", "OK.TXT 1\r\n../EVIL.TXT 1|ab"},
                      BadList{"Drive", "OK.TXT 1\r\nA:EVIL.TXT 1|ab"},
                      BadList{"Root", "OK.TXT 1\r\n\\EVIL.TXT 1|ab"},
                      BadList{"LongName", "OK.TXT 1\r\nLONGERNAME.TXT 1|ab"},
                      BadList{"LongExtension", "OK.TXT 1\r\nEVIL.TEXT 1|ab"},
                      BadList{"Wildcard", "OK.TXT 1\r\n*.TXT 1|ab"},
                      BadList{"TwoDots", "OK.TXT 1\r\nA.B.C 1|ab"}),
    [](const ::testing::TestParamInfo<BadList>& info) { return std::string(info.param.what); });

// Error 67 names the file the list is read from: the local copy when the temporary drive has
// room for one, else the diskette's file. Either way the local copy is gone afterwards.
TEST(ListArchive, BadListNamesTheFileItIsReadFrom) {
    const Bytes archive = WithHeader(6, 1, 0, 0, ToBytes("OK.TXT 1\r\nLONELY|ab"));
    for (bool room : {true, false}) {
        MachineOptions o;
        if (!room) {
            o.freeOnC = archive.size();  // the list and the member fit, a copy would not
        }
        SpecialMachine m(o);
        EXPECT_EQ(InstallArchive(m, archive), 0);
        ASSERT_EQ(m.BoxTexts().size(), 1u) << room;
        const std::string box = m.BoxTexts()[0];
        if (room) {
            EXPECT_EQ(box.rfind("Improper header format in packed file C:\\TEMP\\~SPC", 0), 0u)
                << box;
            EXPECT_NE(box.find(".TMP.   (INFO 67)"), std::string::npos) << box;
        } else {
            EXPECT_EQ(box, kBadFormat);
        }
        EXPECT_EQ(m.Get('C', "APP/OK.TXT"), ToBytes("a")) << room;
        EXPECT_TRUE(m.TempEntries().empty()) << room;
    }
}

TEST(ListArchive, PlainMemberNames) {
    for (const char* good : {"A", "README.TXT", "X1_$~.B-!", "12345678.123"}) {
        EXPECT_TRUE(IsPlainMemberName(good)) << good;
    }
    for (const char* bad : {"", ".", "..", "A.", ".TXT", "C:A", "A\\B", "A/B", "A B", "A?",
                            "123456789", "A.1234", "A|B", "A:B"}) {
        EXPECT_FALSE(IsPlainMemberName(bad)) << bad;
    }
}

TEST(ListArchive, CancelStopsWithoutAMessageAndDeletesTheListFile) {
    SpecialMachine m;
    m.cancelAfter = 1;
    EXPECT_EQ(Extract(m, instpack::MakeListArchive(1, {{"A.TXT", ToBytes("a")}})), -1);
    EXPECT_TRUE(m.BoxTexts().empty());
    EXPECT_FALSE(m.Get('C', "APP/A.TXT"));
    EXPECT_TRUE(m.TempEntries().empty());
}

TEST(ListArchive, MissingArchiveIsError40) {
    SpecialMachine m;
    std::filesystem::create_directories(m.HostPath('C') / "APP");
    EXPECT_EQ(ExtractListArchive(m.context(), "A:\\NONE.ARC", "C:\\APP\\"), -1);
    EXPECT_EQ(m.BoxTexts(),
              (std::vector<std::string>{
                  "Could not open input file A:\\NONE.ARC for reading.   (INFO 40)"}));
    EXPECT_TRUE(m.TempEntries().empty());
}

}  // namespace
}  // namespace install::testing
