// The WIN.INI text rules: reading values and keys, and writes that keep every other byte.
#include "platform/kernel/profile_text.h"

#include <gtest/gtest.h>

#include <string>

namespace win::profile {
namespace {

// Comments, odd spacing, mixed case, a key twice, a section twice, lines that mean nothing.
const std::string kFile =
    "; WIN.INI of the tests\r\n"
    "[windows]\r\n"
    "load=\r\n"
    "  Beep = yes  \r\n"
    "[Vantrel]\r\n"
    "; the data directory\r\n"
    "Data = C:\\VANTREL\\DATA\\   \r\n"
    "quoted=\"  spaced  \"\r\n"
    "half=\"open\r\n"
    "empty=\r\n"
    "tabbed\t=\tvalue\t\r\n"
    "NoEquals\r\n"
    "=orphan\r\n"
    "data=second\r\n"
    "\r\n"
    "[ Extra ]  ; a comment after the header\r\n"
    "Key1=1\r\n"
    "\r\n"
    "[vantrel]\r\n"
    "Data=third\r\n"
    "[Comments]\r\n"
    "; only a comment\r\n";

// An empty optional means that the section has no such key, while an empty string means that the
// key is there with nothing after the equals sign. The cases need both.
struct ReadCase {
    const char* section;
    const char* key;
    std::optional<std::string> value;
};

class ProfileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, FindsTheValueAsWindowsReadsIt) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(FindValue(kFile, c.section, c.key), c.value) << c.section << "/" << c.key;
}

// Data stands in the sample three times, and the first line of the first matching section wins. A
// lone opening quote stays part of the value; only a pair is removed. Lines without an equals
// sign, without a key before it, or starting with a semicolon cannot be found. Key1 belongs to
// Extra and must not be seen from Vantrel. Blanks around a section name do not count, neither in
// the header nor in the name asked for.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    testing::Values(ReadCase{"vantrel", "data", "C:\\VANTREL\\DATA\\"},
                    ReadCase{"VANTREL", "DATA", "C:\\VANTREL\\DATA\\"},
                    ReadCase{"Vantrel", "quoted", "  spaced  "},
                    ReadCase{"Vantrel", "half", "\"open"}, ReadCase{"Vantrel", "empty", ""},
                    ReadCase{"Vantrel", "tabbed", "value"},
                    ReadCase{"Vantrel", "NoEquals", std::nullopt},
                    ReadCase{"Vantrel", "", std::nullopt},
                    ReadCase{"Vantrel", "; the data directory", std::nullopt},
                    ReadCase{"Vantrel", "Key1", std::nullopt}, ReadCase{"windows", "beep", "yes"},
                    ReadCase{"windows", "load", ""}, ReadCase{"extra", "KEY1", "1"},
                    ReadCase{" Extra ", "Key1", "1"}, ReadCase{"Missing", "Data", std::nullopt},
                    ReadCase{"Comments", "; only a comment", std::nullopt}));

// Settings files written by other tools: a CR alone ends a line as CR LF and LF do.
struct LineEndCase {
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores
    // and must differ from the others.
    const char* name;
    std::string text;
};

class ProfileLineEnds : public testing::TestWithParam<LineEndCase> {};

// All the texts hold the same settings, so one set of checks serves each of them. A line end that
// is not recognised would join two lines, and either a value would be too long or a key would be
// missing.
TEST_P(ProfileLineEnds, EveryLineEndSeparatesLines) {
    const std::string& text = GetParam().text;
    EXPECT_EQ(FindValue(text, "Vantrel", "Data"), "C:\\DATA");
    EXPECT_EQ(FindValue(text, "Vantrel", "Other"), "2");
    EXPECT_EQ(FindValue(text, "Next", "Key"), "3");
    EXPECT_EQ(ListKeys(text, "vantrel"), (std::vector<std::string>{"Data", "Other"}));
}

// Some texts lack the final line end, so the last value must also end with the text. In
// CrBeforeCrLf the first carriage return ends the line and the CR LF after it ends an empty one,
// so no stray carriage return may stick to the value C:\DATA.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileLineEnds,
    testing::Values(
        LineEndCase{"CrLf", "[Vantrel]\r\nData=C:\\DATA\r\nOther=2\r\n[Next]\r\nKey=3\r\n"},
        LineEndCase{"Lf", "[Vantrel]\nData=C:\\DATA\nOther=2\n[Next]\nKey=3"},
        LineEndCase{"CrAlone", "[Vantrel]\rData=C:\\DATA\rOther=2\r[Next]\rKey=3\r"},
        LineEndCase{"Mixed", "[Vantrel]\rData=C:\\DATA\nOther=2\r\n\r[Next]\r\r\nKey=3"},
        LineEndCase{"CrBeforeCrLf", "[Vantrel]\r\r\nData=C:\\DATA\r\r\nOther=2\r[Next]\nKey=3"}),
    [](const testing::TestParamInfo<LineEndCase>& info) { return info.param.name; });

struct DefaultCase {
    const char* given;
    const char* read;
};

class ProfileDefault : public testing::TestWithParam<DefaultCase> {};

TEST_P(ProfileDefault, LosesItsTrailingBlanks) {
    EXPECT_EQ(DefaultValue(GetParam().given), GetParam().read);
}

// Only spaces and tabs at the end go. Leading and inner blanks stay, unlike in a value from the
// file, which loses its leading blanks too.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileDefault,
                         testing::Values(DefaultCase{"default  ", "default"},
                                         DefaultCase{"default", "default"},
                                         DefaultCase{"  lead", "  lead"},
                                         DefaultCase{"tab\t \t", "tab"},
                                         DefaultCase{"in side ", "in side"}, DefaultCase{"   ", ""},
                                         DefaultCase{"", ""}));

TEST(ProfileKeys, ListsTheKeyLinesOfTheFirstSectionInFileOrder) {
    // A key that stands twice is listed twice, each time as spelled. NoEquals and the line without
    // a key are left out, and the later [vantrel] section adds nothing.
    EXPECT_EQ(ListKeys(kFile, "VANTREL"),
              (std::vector<std::string>{"Data", "quoted", "half", "empty", "tabbed", "data"}));
    EXPECT_EQ(ListKeys(kFile, "extra"), (std::vector<std::string>{"Key1"}));
    EXPECT_TRUE(ListKeys(kFile, "Comments").empty());
    EXPECT_TRUE(ListKeys(kFile, "Missing").empty());
    EXPECT_TRUE(ListKeys("", "Vantrel").empty());
}

TEST(ProfileSections, ListsEachSectionOnceInFileOrderAsSpelled) {
    // The second [vantrel] is the same section as [Vantrel], so it is not listed again; the first
    // spelling stands.
    EXPECT_EQ(ListSections(kFile),
              (std::vector<std::string>{"windows", "Vantrel", "Extra", "Comments"}));
    // A line before the first header names no section, blanks inside the brackets are dropped, and
    // a header may be indented and even lack its closing bracket.
    EXPECT_EQ(ListSections("k=v\n[ A ]\n[a]\n  [B"), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(ListSections("").empty());
}

TEST(ProfileKeys, IgnoresLinesBeforeTheFirstSection) {
    // An empty section name is no way to reach the lines above the first header.
    EXPECT_EQ(FindValue("Data=x\n[S]\nk=v\n", "", "Data"), std::nullopt);
    EXPECT_EQ(FindValue("Data=x\n[S]\nk=v\n", "S", "k"), "v");
}

// Builds an expected text by changing the first place where from occurs, in exact letter case. All
// else stays byte for byte, so a write that touches anything more fails the comparison.
std::string Replace(const std::string& text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    std::string out = text;
    out.replace(at, from.size(), to);
    return out;
}

// before and after are whole files and are compared in full, line ends included.
struct WriteCase {
    std::string name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

class ProfileWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyTheKeyLine) {
    const WriteCase& c = GetParam();
    // PlanWrite changes nothing itself: it returns the edit, or nothing if it refuses. The edit
    // must be applied to the same text it was planned on.
    std::optional<Edit> edit = PlanWrite(c.before, c.section, c.key, c.value);
    ASSERT_TRUE(edit);
    const std::string after = ApplyEdit(c.before, *edit);
    EXPECT_EQ(after, c.after);
    std::string expected = c.value;
    // Reading drops the blanks around a value, though writing keeps them. For "  two words  " the
    // file holds all the blanks, and the value read back is "two words".
    while (!expected.empty() && expected.back() == ' ') {
        expected.pop_back();
    }
    while (!expected.empty() && expected.front() == ' ') {
        expected.erase(0, 1);
    }
    EXPECT_EQ(FindValue(after, c.section, c.key), expected);
}

// A new key follows the last key line of its section, or the header if there is none, so trailing
// comments and blank lines stay below it. New lines take the first line end found in the text, and
// CR LF if there is none. If the last line is unended, a new key gets a line end before it but
// none after: "[a]\nx=1" with w=4 would end in "x=1\nw=4". A new section always closes its last
// line. Where a section stands twice, only the first is changed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWrite,
    testing::Values(
        WriteCase{"ExistingKeyKeepsItsSpellingAndSpacing", kFile, "vantrel", "DATA", "D:\\NEW",
                  Replace(kFile, "Data = C:\\VANTREL\\DATA\\   \r\n", "Data = D:\\NEW\r\n")},
        WriteCase{"IndentedKey", kFile, "WINDOWS", "beep", "no",
                  Replace(kFile, "  Beep = yes  \r\n", "  Beep = no\r\n")},
        WriteCase{"EmptyValueReplaced", kFile, "windows", "load", "x.exe",
                  Replace(kFile, "load=\r\n", "load=x.exe\r\n")},
        WriteCase{"NewKeyAfterTheLastKeyLine", kFile, "Vantrel", "NewKey", "v",
                  Replace(kFile, "data=second\r\n", "data=second\r\nNewKey=v\r\n")},
        WriteCase{"NewKeyInSectionWithTrailingComment", kFile, "extra", "Key2", "2",
                  Replace(kFile, "Key1=1\r\n", "Key1=1\r\nKey2=2\r\n")},
        WriteCase{"NewKeyInSectionWithoutKeys", kFile, "comments", "k", "v",
                  Replace(kFile, "[Comments]\r\n", "[Comments]\r\nk=v\r\n")},
        WriteCase{"NewSectionAtTheEnd", kFile, "New Section", "Path", "C:\\X",
                  kFile + "\r\n[New Section]\r\nPath=C:\\X\r\n"},
        WriteCase{"EmptyFile", "", "Vantrel", "Data", "C:\\D", "[Vantrel]\r\nData=C:\\D\r\n"},
        WriteCase{"LineFeedFileKeepsLineFeeds", "[a]\nx=1\n\n[b]\ny=2\n", "A", "z", "3",
                  "[a]\nx=1\nz=3\n\n[b]\ny=2\n"},
        WriteCase{"LineFeedFileNewSection", "[a]\nx=1\n", "b", "k", "v", "[a]\nx=1\n\n[b]\nk=v\n"},
        WriteCase{"NoFinalLineEndNewKey", "[a]\r\nx=1", "a", "y", "2", "[a]\r\nx=1\r\ny=2"},
        WriteCase{"NoFinalLineEndNewSection", "[a]\nx=1", "b", "y", "2", "[a]\nx=1\n\n[b]\ny=2\n"},
        WriteCase{"NoFinalLineEndReplace", "[a]\nx=1", "a", "x", "22", "[a]\nx=22"},
        WriteCase{"HeaderIsLastLine", "[a]", "a", "k", "v", "[a]\r\nk=v"},
        WriteCase{"FirstOfTwoSections", "[s]\nk=1\n[S]\nk=2\n", "s", "k", "3",
                  "[s]\nk=3\n[S]\nk=2\n"},
        WriteCase{"ValueWrittenAsItStands", "[s]\nk=1\n", "s", "k", "  two words  ",
                  "[s]\nk=  two words  \n"},
        WriteCase{"CarriageReturnFileKeepsCarriageReturns", "[a]\rx=1\r\r[b]\ry=2\r", "a", "z", "3",
                  "[a]\rx=1\rz=3\r\r[b]\ry=2\r"},
        WriteCase{"CarriageReturnFileReplace", "[a]\rx=1\ry=2\r", "a", "x", "9", "[a]\rx=9\ry=2\r"},
        WriteCase{"CarriageReturnFileNewSection", "[a]\rx=1\r", "b", "k", "v",
                  "[a]\rx=1\r\r[b]\rk=v\r"},
        WriteCase{"MixedLineEndsFollowTheFirst", "[a]\nx=1\r\ny=2\rz=3", "a", "w", "4",
                  "[a]\nx=1\r\ny=2\rz=3\nw=4"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST(ProfileWrite, RefusesWhatWouldBreakTheFile) {
    // The line breaks would let the value add a section and a key of its own.
    EXPECT_FALSE(PlanWrite(kFile, "Vantrel", "Data", "a\r\n[windows]\r\nload=evil"));
    EXPECT_FALSE(PlanWrite(kFile, "Vantrel", "Data", "a\nb"));
    // Read back, this line would be the key Da with the value ta=x.
    EXPECT_FALSE(PlanWrite(kFile, "Vantrel", "Da=ta", "x"));
    EXPECT_FALSE(PlanWrite(kFile, "Vantrel", "", "x"));
    EXPECT_FALSE(PlanWrite(kFile, "Vantrel", "   ", "x"));
    // A leading semicolon would turn the line into a comment, and the bracket in the next case
    // would turn it into a header.
    EXPECT_FALSE(PlanWrite(kFile, "Vantrel", ";key", "x"));
    EXPECT_FALSE(PlanWrite(kFile, "Vantrel", "[key", "x"));
    // The bracket would close the header before the name is complete.
    EXPECT_FALSE(PlanWrite(kFile, "Van]trel", "k", "x"));
    EXPECT_FALSE(PlanWrite(kFile, "", "k", "x"));
    // The length is given because a string made from the bare literal would stop at the zero byte
    // and hold a valid value.
    EXPECT_FALSE(PlanWrite(kFile, "Vantrel", "k", std::string("a\0b", 3)));
}

TEST(ProfileWrite, QuotedValueReadsBackWithoutQuotes) {
    // The quotes are written to the file as given; it is the reading that removes them.
    std::optional<Edit> edit = PlanWrite("", "s", "k", "\"a b\"");
    ASSERT_TRUE(edit);
    EXPECT_EQ(FindValue(ApplyEdit("", *edit), "s", "k"), "a b");
}

}  // namespace
}  // namespace win::profile
