// The MED text file check: which files objects.pim calls for, and the consistency rules of one
// file, case by case.
#include <gtest/gtest.h>

#include "tests/vtlconv1/data_dir_fixture.h"
#include "vtlconv1/formats/text_check.h"

namespace vtlconv1::testing {
namespace {

// In these tests a field calls for a MED file when its type is 0, its lineCount is above 1 and its
// number is neither 0 nor 1.
struct Field {
    int number;
    int type;
    int lineCount;
};

// Builds one objects.pim record of 43 header bytes and 52 field slots of 70, 43 + 3640 = 3683. A
// state above 1 writes a name, which makes the object live; 0 or 1 goes straight into the first
// byte and makes it empty or deleted.
Bytes Object11(unsigned state, int entryCount, std::initializer_list<Field> fields) {
    Bytes r(3683);
    if (state > 1) {
        r.Text(0, "Notes");
    } else {
        r.Byte(0, state);
    }
    r.Word(21, entryCount);
    for (const Field& f : fields) {
        // Field 2 starts at 43 + 140 = 183, so its type is at 204 and its line count at 212.
        std::size_t at = 43 + 70 * static_cast<std::size_t>(f.number);
        r.Text(at, "Text").Byte(at + 21, static_cast<unsigned>(f.type)).Word(at + 29, f.lineCount);
    }
    return r;
}

// Lays out a text item: a length word, a fill word, the text, then the fill bytes. Item("Hello",
// 1) takes 4 + 5 + 1 = 10 bytes.
Bytes Item(std::string_view text, int fill) {
    Bytes b = Bytes().Word(0, static_cast<int>(text.size())).Word(2, fill).Text(4, text);
    return b.Resize(4 + text.size() + static_cast<std::size_t>(fill));
}

// A MED file: the signature, the index of `offsets`, then `data`.
Bytes Med(std::initializer_list<int64_t> offsets, const Bytes& data) {
    // Offsets count from the start of the file, not from the data area, which begins at 6 + 4 * n
    // for n offsets.
    Bytes f = Bytes::Signature11();
    std::size_t at = 6;
    for (int64_t o : offsets) {
        f.Long(at, o);
        at += 4;
    }
    return f.Append(data);
}

class TextCheckTest : public DataDirTest {
  protected:
    StepResult Run() { return CheckTextFiles(dir(), context_); }
    StepContext context_;
};

TEST_F(TextCheckTest, OneFileCaseByCase) {
    // Two entries: the data area starts at 6 + 8 = 14.
    Bytes two = Item("Hello", 1).Append(Item("World!", 3));
    struct Case {
        const char* what;
        Bytes med;
        StepResult result;
    };
    // `two` holds items of 10 and 13 bytes, so valid offsets are 14 and 24 and the file ends at
    // 37. Damage inside complete items or bad offsets gives CV_DATA_PROBLEM, while a file that
    // ends inside its signature, index or item head gives CV_READ. Using offset 14 twice claims 20
    // bytes from a data area of 10.
    std::vector<Case> cases = {
        {"two items", Med({14, 14 + 10}, two), CV_OK},
        {"items in any order", Med({14 + 10, 14}, two), CV_OK},
        {"an index value of 0 is passed over", Med({0, 14}, Item("x", 1)), CV_OK},
        {"no items at all", Med({0, 0}, Bytes()), CV_OK},
        {"an empty text", Med({14, 0}, Item("", 2)), CV_OK},
        {"pointing into the index", Med({13, 0}, two), CV_DATA_PROBLEM},
        {"pointing at the signature", Med({2, 0}, two), CV_DATA_PROBLEM},
        {"pointing at the end of the file", Med({14 + 23, 0}, two), CV_DATA_PROBLEM},
        {"a negative offset", Med({-20, 0}, two), CV_DATA_PROBLEM},
        {"a zero byte in the text", Med({14, 0}, Item("Hel", 2).Byte(5, 0)), CV_DATA_PROBLEM},
        {"a non-zero fill byte", Med({14, 0}, Item("Hel", 2).Byte(8, 'x')), CV_DATA_PROBLEM},
        {"a fill of 0", Med({14, 0}, Item("Hello", 0).Append(Bytes(4))), CV_DATA_PROBLEM},
        {"a negative text length", Med({14, 0}, Item("", 2).Word(0, -1)), CV_DATA_PROBLEM},
        {"the same item twice overdraws the data area", Med({14, 14}, Item("Hello", 1)),
         CV_DATA_PROBLEM},
        {"an item longer than the file", Med({14, 0}, Item("Hello", 1).Word(2, 100)),
         CV_DATA_PROBLEM},
        {"the index is cut short", Bytes::Signature11().Long(6, 0), CV_READ},
        {"the file is shorter than its signature", Bytes().Text(0, "QX"), CV_READ},
        {"an item head cut short", Med({14, 0}, Bytes().Word(0, 3)), CV_READ},
    };
    // Object 0 with field 2 makes the check look for E0000002.MED, and the entry count of 2 makes
    // it expect an index of 8 bytes.
    Write("objects.pim", Bytes::Signature11().Append(Object11(2, 2, {{2, 0, 2}})));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("E0000002.MED", c.med);
        EXPECT_EQ(Run(), c.result);
        if (c.result != CV_OK) {
            EXPECT_EQ(context_.messageFileName, "E0000002.MED");
        }
    }
}

TEST_F(TextCheckTest, AnObjectWithoutEntriesPassesWhateverFollowsTheSignature) {
    // With an entry count of 0 there is no index to read, so the text after the signature is not
    // taken for offsets.
    Write("objects.pim", Bytes::Signature11().Append(Object11(2, 0, {{2, 0, 2}})));
    Write("E0000002.MED", Bytes::Signature11().Text(6, "anything at all"));
    EXPECT_EQ(Run(), CV_OK);
}

TEST_F(TextCheckTest, OnlyMultiLineTextFieldsOfLiveObjectsAreChecked) {
    Bytes objects = Bytes::Signature11();
    // Fields 0 and 1 are passed over despite their 5 lines, field 3 has a single line and field 4
    // has another type, which leaves field 51.
    objects.Append(Object11(2, 1, {{0, 0, 5}, {1, 0, 5}, {3, 0, 1}, {4, 7, 5}, {51, 0, 2}}));
    objects.Append(Object11(1, 1, {{2, 0, 2}}));  // deleted
    objects.Append(Object11(0, 1, {{2, 0, 2}}));  // empty
    // Deleted and empty records still count towards the object number. This is the fourth record,
    // object 3, hence E0000302.MED: five digits for the object, two for the field.
    objects.Append(Object11(2, 1, {{2, 0, 2}}));
    Write("objects.pim", objects);
    // Only E0000051.MED and E0000302.MED are called for; the first is missing.
    EXPECT_EQ(Run(), CV_OPEN);
    EXPECT_EQ(context_.messageFileName, "E0000051.MED");
    Write("E0000051.MED", Med({0}, Bytes()));
    EXPECT_EQ(Run(), CV_OPEN);
    EXPECT_EQ(context_.messageFileName, "E0000302.MED");
    Write("E0000302.MED", Med({10}, Item("text", 1)));
    EXPECT_EQ(Run(), CV_OK);
}

TEST_F(TextCheckTest, TheEndOfObjectsFile) {
    Bytes objects = Bytes::Signature11().Append(Object11(2, 0, {}));
    // Fewer than 43 bytes after the last record count as the end of the file, not as an error.
    Write("objects.pim", Bytes(objects).Append(Bytes(42)));  // an incomplete header
    EXPECT_EQ(Run(), CV_OK);
    // The header is complete here, and its zero first byte makes an empty object. Its field table
    // is still read, so the missing bytes give CV_READ.
    Write("objects.pim", Bytes(objects).Append(Bytes(43 + 100)));  // an incomplete field table
    EXPECT_EQ(Run(), CV_READ);
    EXPECT_EQ(context_.messageFileName, "OBJECTS.PIM");
    std::filesystem::remove(hostPath("objects.pim"));
    EXPECT_EQ(Run(), CV_OPEN);
    EXPECT_EQ(context_.messageFileName, "OBJECTS.PIM");
}

TEST_F(TextCheckTest, AFailedReadOfObjectsFileNamesItAfterTheTextFilesBeforeIt) {
    // Object 0 calls for E0000002.MED, which passes; then objects.pim ends in the middle of a
    // field table, and the failure names the file being read.
    Bytes objects = Bytes::Signature11().Append(Object11(2, 1, {{2, 0, 2}}));
    // The name in the context must go back from E0000002.MED to OBJECTS.PIM when reading moves on
    // to the next record.
    Write("objects.pim", objects.Append(Bytes(43 + 100)));
    Write("E0000002.MED", Med({10}, Item("text", 1)));
    EXPECT_EQ(Run(), CV_READ);
    EXPECT_EQ(context_.messageFileName, "OBJECTS.PIM");
}

class TextCheckWithoutMemoryTest : public TextCheckTest {
  protected:
    // A field table takes 52 * 70 = 3640 bytes, so a limit of 3000 refuses it.
    TextCheckWithoutMemoryTest() { memoryLimit_ = 3000; }  // less than a field table
};

TEST_F(TextCheckWithoutMemoryTest, ReportsNoMemory) {
    // The object has no entries and no fields, yet the table is needed before that can matter.
    Write("objects.pim", Bytes::Signature11().Append(Object11(2, 0, {})));
    EXPECT_EQ(Run(), CV_NO_MEMORY);
}

}  // namespace
}  // namespace vtlconv1::testing
