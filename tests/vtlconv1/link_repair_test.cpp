// Link repair on small link pairs: one table of cases, each with the entries of two objects, the
// bitmaps of both link files before, and both bitmaps after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/vtlconv1/data_dir_fixture.h"
#include "vtlconv1/formats/link_repair.h"

namespace vtlconv1::testing {
namespace {

using Matrix = std::vector<std::string>;  // one string of '0'/'1' per row, a character per bit

// Entry states: L live ("Entry"), D deleted, E empty, X live but titled "Deleted Item".
Bytes EntryFile(std::string_view states) {
    // The file is a 6-byte signature, a 2-byte word and then 28-byte entries, so entry 0 starts at
    // 8 and entry 1 at 36. An entry's first byte tells its state: 0 is empty, 1 is deleted, text
    // is in use. A zeroed slot is thus already an E entry.
    Bytes f = Bytes::Signature10().Word(6, 0x7777);
    for (std::size_t e = 0; e < states.size(); ++e) {
        std::size_t at = 8 + 28 * e;
        f.Fill(at, 28, 0);
        switch (states[e]) {
            case 'L':
                f.Text(at, "Entry " + std::to_string(e)).Byte(at + 27, 'z');
                break;
            case 'D':
                f.Byte(at, 1).Text(at + 1, "gone");
                break;
            case 'X':
                f.Text(at, "Deleted Item");
                break;
            default:
                break;
        }
    }
    return f;
}

// The entry count at 21 is given apart from the entry file, so a test can make the two disagree.
Bytes ObjectHeader11(std::string_view name, int entryCount) {
    return Bytes(3683).Text(0, name).Word(21, entryCount).Pattern(43, 100, 9);
}

// Worked out here and not by RowBytes, so the expected bitmaps don't lean on the code under test.
// Division truncates toward zero: 8 gives 7 / 8 + 1 = 1, 9 gives 2, and 0 gives -1 / 8 + 1 = 1.
int RowBytesFor(int count) {
    return (count - 1) / 8 + 1;
}

// Rows follow the 6-byte signature without gaps. A row string may be shorter than farCount, even
// empty, because the row starts as zeros.
Bytes LinkFile(const Matrix& rows, int farCount) {
    int rowBytes = RowBytesFor(farCount);
    Bytes f = Bytes::Signature11();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Bytes row(static_cast<std::size_t>(rowBytes));
        for (std::size_t j = 0; j < rows[i].size(); ++j) {
            if (rows[i][j] == '1') {
                // Column 0 is the high bit of byte 0 and column 8 the high bit of byte 1. The old
                // value is or-ed in because Byte overwrites: "11" builds up as 0x80, then 0xC0.
                row.Byte(j / 8, static_cast<unsigned>(row.vector()[j / 8]) | (0x80u >> (j % 8)));
            }
        }
        f.Append(row);
    }
    return f;
}

// The reverse of LinkFile. Rows come back at the full width of farCount, so expected rows need
// their trailing zeros written out. Positions past the end of the file read as '0'.
Matrix ReadMatrix(const ByteVector& file, std::size_t rows, int farCount) {
    int rowBytes = RowBytesFor(farCount);
    Matrix m;
    for (std::size_t i = 0; i < rows; ++i) {
        std::string row;
        for (int j = 0; j < farCount; ++j) {
            std::size_t at =
                6 + i * static_cast<std::size_t>(rowBytes) + static_cast<std::size_t>(j / 8);
            bool set =
                at < file.size() && (static_cast<unsigned>(file[at]) & (0x80u >> (j % 8))) != 0;
            row += set ? '1' : '0';
        }
        m.push_back(row);
    }
    return m;
}

// For a state above 1 the text itself marks the record as live, since 'L' is above 1. The words at
// 21 and 23 name the two objects.
Bytes LinkRecord(unsigned state, int a, int b) {
    Bytes r(25);
    if (state > 1) {
        r.Text(0, "Link");
    } else {
        r.Byte(0, state).Text(1, "old link");
    }
    return r.Word(21, a).Word(23, b);
}

struct Case {
    const char* what;
    std::string a, b;  // entry states of objects 0 and 1
    // The two bitmaps are transposed views of the same links: row i, column j here belongs with
    // row j, column i in the partner. This one has a row per entry of a, the partner a row per
    // entry of b.
    Matrix before, beforePartner;
    Matrix after, afterPartner;
};

class LinkRepairTest : public DataDirTest {
  protected:
    void WriteObjects(const std::vector<int>& counts) {
        Bytes objects = Bytes::Signature11();
        int n = 0;
        for (int c : counts) {
            objects.Append(ObjectHeader11("Object " + std::to_string(n++), c));
        }
        Write("objects.pim", objects);
    }
    void WritePair(const Case& c) {
        WriteObjects({static_cast<int>(c.a.size()), static_cast<int>(c.b.size())});
        Write("OBJ00000.PIM", EntryFile(c.a));
        Write("OBJ00001.PIM", EntryFile(c.b));
        Write("links.pim",
              Bytes::Signature11().Append(LinkRecord(2, 0, 1)).Append(LinkRecord(2, 1, 0)));
        Write("LNK00000.PIM", LinkFile(c.before, static_cast<int>(c.b.size())));
        Write("LNK00001.PIM", LinkFile(c.beforePartner, static_cast<int>(c.a.size())));
    }
    // ticks_ goes on counting over several runs, so a test that checks it sets it to 0 first.
    StepResult Run() {
        context_.advanceProgress = [this] { ++ticks_; };
        return RepairLinks(dir(), path("links.pim"), context_);
    }
    StepContext context_;
    int ticks_ = 0;
};

TEST_F(LinkRepairTest, MakesEveryPairConsistent) {
    // In "one-sided from the partner" the partner's row 0 is "01", which links entry 0 of b with
    // entry 1 of a; the missing half is row 1, column 0 of this file. With b as "LLDD" the last
    // entry not deleted is 1, so columns 2 and 3 are cleared here while the partner's rows 2 and 3
    // stay "11". In "LDL" the deleted entry lies before the last live one, and both halves go.
    std::vector<Case> cases = {
        {"one-sided, far entry live: completed",
         "LL",
         "LL",
         {"10", "00"},
         {"00", "00"},
         {"10", "00"},
         {"10", "00"}},
        {"one-sided from the partner: completed in this file",
         "LL",
         "LL",
         {"00", "00"},
         {"01", "00"},
         {"00", "10"},
         {"01", "00"}},
        {"one-sided, far entry deleted: removed",
         "LL",
         "DL",
         {"10", "00"},
         {"00", "00"},
         {"00", "00"},
         {"00", "00"}},
        {"one-sided, far entry titled Deleted Item: removed",
         "LL",
         "XL",
         {"10", "00"},
         {"00", "00"},
         {"00", "00"},
         {"00", "00"}},
        {"deleted entry of A: all its bits cleared",
         "DL",
         "LL",
         {"11", "01"},
         {"10", "01"},
         {"00", "01"},
         {"00", "01"}},
        {"empty entry of A: all its bits cleared",
         "EL",
         "LL",
         {"11", "00"},
         {"00", "00"},
         {"00", "00"},
         {"00", "00"}},
        {"bits behind the last entry not deleted: cleared",
         "LL",
         "LLDD",
         {"0011", "1000"},
         {"01", "00", "11", "11"},
         {"0000", "1000"},
         {"01", "00", "11", "11"}},
        {"whole link to an empty entry: removed on both sides",
         "LL",
         "LE",
         {"01", "00"},
         {"00", "10"},
         {"00", "00"},
         {"00", "00"}},
        {"whole link to a deleted entry: removed on both sides",
         "LL",
         "LDL",
         {"010", "000"},
         {"00", "10", "00"},
         {"000", "000"},
         {"00", "00", "00"}},
        {"whole link to an entry titled Deleted Item: kept",
         "LL",
         "LX",
         {"01", "00"},
         {"00", "10"},
         {"01", "00"},
         {"00", "10"}},
        {"entry of A titled Deleted Item counts as live",
         "LX",
         "LL",
         {"00", "10"},
         {"00", "00"},
         {"00", "10"},
         {"01", "00"}},
        {"nine entries: two-byte rows",
         "LLLLLLLLL",
         "LLLLLLLLL",
         {"000000001", "", "", "", "", "", "", "", "100000000"},
         {"", "", "", "", "", "", "", "", ""},
         {"000000001", "000000000", "000000000", "000000000", "000000000", "000000000", "000000000",
          "000000000", "100000000"},
         {"000000001", "000000000", "000000000", "000000000", "000000000", "000000000", "000000000",
          "000000000", "100000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WritePair(c);
        ticks_ = 0;
        ASSERT_EQ(Run(), CV_OK);
        EXPECT_EQ(ticks_, 3);  // two records and the end
        EXPECT_EQ(ReadMatrix(Read("LNK00000.PIM"), c.a.size(), static_cast<int>(c.b.size())),
                  c.after);
        EXPECT_EQ(ReadMatrix(Read("LNK00001.PIM"), c.b.size(), static_cast<int>(c.a.size())),
                  c.afterPartner);
        // A second run changes nothing.
        ByteVector file = Read("LNK00000.PIM"), partner = Read("LNK00001.PIM");
        ASSERT_EQ(Run(), CV_OK);
        EXPECT_BYTES_EQ(Read("LNK00000.PIM"), file);
        EXPECT_BYTES_EQ(Read("LNK00001.PIM"), partner);
    }
}

TEST_F(LinkRepairTest, RowSizes) {
    EXPECT_EQ(RowBytes(0), 1);
    EXPECT_EQ(RowBytes(1), 1);
    EXPECT_EQ(RowBytes(8), 1);
    EXPECT_EQ(RowBytes(9), 2);
    // 4000 is the highest entry count within the limit, as 4001 is left alone in the next test:
    // 3999 / 8 + 1 = 500.
    EXPECT_EQ(RowBytes(4000), 500);
}

TEST_F(LinkRepairTest, RecordsLeftAlone) {
    struct Skip {
        const char* what;
        Bytes record;
        int countA, countB;  // entries of objects 0 and 1
    };
    // Each record breaks one condition for repair: a first byte above 1, object numbers from 0 to
    // 99, an entry count neither negative nor above 4000.
    std::vector<Skip> skips = {
        {"deleted record", LinkRecord(1, 0, 1), 2, 2},
        {"empty record", LinkRecord(0, 0, 1), 2, 2},
        {"object number 100", LinkRecord(2, 0, 100), 2, 2},
        {"negative object number", LinkRecord(2, -1, 0), 2, 2},
        {"more than 4000 entries", LinkRecord(2, 0, 1), 2, 4001},
        {"negative entry count", LinkRecord(2, 0, 1), 2, -3},
    };
    for (const Skip& s : skips) {
        SCOPED_TRACE(s.what);
        WriteObjects({s.countA, s.countB});
        Write("links.pim", Bytes::Signature11().Append(s.record));
        // No link files exist: a record that were not left alone would fail to open them.
        EXPECT_EQ(Run(), CV_OK);
    }
}

TEST_F(LinkRepairTest, Failures) {
    // The steps share one directory and build on one another: files written for one run are still
    // there for the next, so their order matters.
    EXPECT_EQ(Run(), CV_MISSING);  // no objects.pim
    WriteObjects({2, 2});
    EXPECT_EQ(Run(), CV_SKIPPED);  // no links.pim
    Write("links.pim", Bytes::Signature11().Append(LinkRecord(2, 0, 1)));
    Write("OBJ00000.PIM", EntryFile("LL"));
    Write("OBJ00001.PIM", EntryFile("LL"));
    Write("LNK00000.PIM", LinkFile({"01", "00"}, 2));
    EXPECT_EQ(Run(), CV_OPEN);                   // the partner file is missing
    // Object 1 has two entries, so its bitmap needs two one-byte rows.
    Write("LNK00001.PIM", LinkFile({"00"}, 2));  // one row short
    EXPECT_EQ(Run(), CV_READ);
    ASSERT_TRUE(dos::SetReadOnly(path("LNK00001.PIM"), true));
    // The file is still a row short, yet the result is CV_OPEN and not CV_READ: the open fails
    // before the rows are read.
    EXPECT_EQ(Run(), CV_OPEN);
}

TEST_F(LinkRepairTest, ObjectTableHoldsOneHundredHeadersWithDeletedOnesCleared) {
    Bytes objects = Bytes::Signature11();
    for (int n = 0; n < 101; ++n) {
        Bytes record = ObjectHeader11("Object", n + 1);
        if (n == 5) {
            record.Byte(0, 1);
        }
        objects.Append(record);
    }
    objects.Append(Bytes(100));
    Write("objects.pim", objects);
    ObjectTable table;
    // The file holds 101 whole headers and a fragment of 100 bytes, but loading ends after header
    // 99.
    EXPECT_EQ(LoadObjectTable(path("objects.pim"), table), 100);
    EXPECT_EQ(table.entryCount(99), 100);
    // Record 5 was written with a first byte of 1. After loading the slot looks empty, but its
    // count of 5 + 1 = 6 can still be read.
    EXPECT_EQ(table.headers[5][0], std::byte{0});
    EXPECT_EQ(table.entryCount(5), 6);
    EXPECT_EQ(LoadObjectTable(path("missing.pim"), table), -1);
}

TEST_F(LinkRepairTest, LastLiveEntryCountsEmptyEntriesAndStopsAtTheCount) {
    WriteObjects({5, 3, 0});
    Write("OBJ00000.PIM", EntryFile("LEDDE"));
    Write("OBJ00001.PIM", EntryFile("DDDLL"));  // entries behind entryCount are not looked at
    Write("OBJ00002.PIM", EntryFile("L"));
    ObjectTable table;
    ASSERT_EQ(LoadObjectTable(path("objects.pim"), table), 3);
    // The result is an index, or -1 for none. Entry 4 of "LEDDE" is empty but not deleted, so it
    // is the last. For object 1 the count of 3 limits the search to entries 0 to 2, which are
    // deleted.
    EXPECT_EQ(LastLiveEntry(table, 0, dir()), 4);
    EXPECT_EQ(LastLiveEntry(table, 1, dir()), -1);
    EXPECT_EQ(LastLiveEntry(table, 2, dir()), -1);
    EXPECT_EQ(LastLiveEntry(table, 3, dir()), -1);  // no entry file
}

}  // namespace
}  // namespace vtlconv1::testing
