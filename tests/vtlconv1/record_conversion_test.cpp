// The record-file conversions of reports.pim, import.vtl, transfer.vtl and objects.pim: the new
// records byte for byte, and the frame's tests, outcomes and files left behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/vtlconv1/data_dir_fixture.h"
#include "tests/vtlconv1/layout_fixtures.h"
#include "vtlconv1/formats/conversion_frame.h"
#include "vtlconv1/formats/import_conversion.h"
#include "vtlconv1/formats/objects_conversion.h"
#include "vtlconv1/formats/reports_conversion.h"
#include "vtlconv1/formats/transfer_conversion.h"

namespace vtlconv1::testing {
namespace {

TEST(ReportRecord, WidensEntriesScalesWordsAndGrowsLists) {
    // The words are scaled by ten. 3300 becomes 33000, which no longer fits a signed word and
    // reads back as 33000 - 65536 = -32536.
    Bytes old = OldReport(3, {7, 3300, -1, 0});
    ByteVector out(1260);
    BuildReportRecord(old.vector(), out);
    EXPECT_BYTES_EQ(out, ExpectedReport(old).vector());
    Bytes built = Bytes().Append(out);
    // These two checks use plain numbers, so they hold the scaling down even if ExpectedReport
    // made the same mistake as the builder. New entries are 37 bytes apart from offset 48, with
    // the scaled word at 33.
    EXPECT_EQ(WordAt(built, 48 + 33), 70);
    EXPECT_EQ(WordAt(built, 48 + 37 + 33), -32536);  // 33000 as a signed word
}

// ---- import.vtl ----

TEST(ImportRecord, CopiesStringsAndFillsNewEntries) {
    Bytes old = OldImport(11);
    ByteVector built(5448);
    BuildImportRecord(old.vector(), built);
    EXPECT_BYTES_EQ(built, ExpectedImport(old).vector());
}

// ---- transfer.vtl ----

TEST(TransferRecord, MovesTheLastWordBehindSixZeros) {
    Bytes old(40);
    // The name ends at byte 8, and bytes 9 to 30 behind it keep pattern bytes. They must not be
    // carried over: the expected record has zeros there.
    old.Pattern(0, 40, 5).Text(0, "Transfer").Byte(8, 0).Word(38, 0x1234);
    Bytes expected(46);
    // Bytes 31 to 37 stay in place, 38 to 43 are the six zeros, and the word that stood at 38
    // moves to 44.
    expected.Text(0, "Transfer").Raw(31, Slice(old, 31, 7)).Word(44, 0x1234);
    ByteVector built(46);
    BuildTransferRecord(old.vector(), built);
    EXPECT_BYTES_EQ(built, expected.vector());
}

// ---- objects.pim ----

TEST(ObjectRecord, WidensHeaderAndFieldsAndAddsTwentyFields) {
    // The names cover a full field of 20 characters, a short one with room behind it, and none at
    // all. Their lengths also serve as seeds, so the three records differ in the rest as well.
    for (std::string_view name : {"Twenty characters!!!", "Short", ""}) {
        Bytes old = OldObject(static_cast<unsigned>(name.size()), name);
        ByteVector built(3683);
        BuildObjectRecord(old.vector(), built);
        EXPECT_BYTES_EQ(built, ExpectedObject(old).vector()) << "name \"" << name << "\"";
    }
}

// ---- The frame ----

struct FrameCase {
    // One converter with what a test needs to drive it: the file it works on, its record sizes, a
    // maker of old records from a seed, and the new record expected for an old one.
    const char* name;
    const char* file;
    std::size_t oldSize, newSize;
    std::function<StepResult(const std::string&, const std::string&)> run;
    std::function<Bytes(unsigned)> oldRecord;
    std::function<Bytes(const Bytes&)> expected;
};

// AFileWhoseLengthFitsBothLayouts picks its cases by position in this list: 0 is reports, 1 import
// and 2 transfer. Reordering the list means changing those numbers too.
std::vector<FrameCase> FrameCases() {
    return {
        {"reports", "reports.pim", 816, 1260, ConvertReports,
         [](unsigned s) {
             return OldReport(s, {1, 2, 3, 4});
         },
         ExpectedReport},
        {"import", "import.vtl", 3388, 5448, ConvertImport, OldImport, ExpectedImport},
        {"transfer", "transfer.vtl", 40, 46, ConvertTransfer, OldTransfer, ExpectedTransfer},
        {"objects", "objects.pim", 2215, 3683, ConvertObjects,
         [](unsigned s) { return OldObject(s, "Object"); }, ExpectedObject},
    };
}

class FrameTest : public DataDirTest {};

// The head of a converted file: objects.pim keeps the 1.0 signature (the directory test looks
// for it), the others carry "QX010" and a sixth byte of 1 until stamping, so that a later run
// knows them by their head whatever their length.
Bytes ConvertedHead(const FrameCase& c) {
    return std::string(c.file) == "objects.pim" ? Bytes::Signature10()
                                                : Bytes().Text(0, "QX010").Byte(5, 1);
}

TEST_F(FrameTest, ConvertsEveryRecordAndReplacesTheFile) {
    for (const FrameCase& c : FrameCases()) {
        SCOPED_TRACE(c.name);
        Bytes input = Bytes::Signature10();
        Bytes expected = ConvertedHead(c);
        for (unsigned r = 0; r < 3; ++r) {
            // The seeds are 1, 18 and 35, so records that are swapped or written twice show up in
            // the comparison.
            Bytes old = c.oldRecord(r * 17 + 1);
            input.Append(old);
            expected.Append(c.expected(old));
        }
        Write(c.file, input);
        // A stale temporary file longer than the output does not leak into it.
        Write("__temp.vtl", Bytes(20000, std::byte{0x5A}));
        // The longest output here is that of import, 6 + 3 * 5448 = 16350 bytes. The stale file
        // has 20000, so a temporary file not cut to zero length would leave extra bytes at the
        // end.
        EXPECT_EQ(c.run(dir(), path(c.file)), CV_OK);
        EXPECT_BYTES_EQ(Read(c.file), expected.vector());
        EXPECT_FALSE(Exists("__temp.vtl"));
    }
}

TEST_F(FrameTest, SignatureAloneConvertsToTheHeadAlone) {
    for (const FrameCase& c : FrameCases()) {
        SCOPED_TRACE(c.name);
        Write(c.file, Bytes::Signature10());
        EXPECT_EQ(c.run(dir(), path(c.file)), CV_OK);
        EXPECT_BYTES_EQ(Read(c.file), ConvertedHead(c).vector());
    }
}

// Outcomes that leave the source exactly as it was and no temporary file behind.
TEST_F(FrameTest, RefusalsLeaveTheSourceUntouched) {
    for (const FrameCase& c : FrameCases()) {
        bool objects = std::string(c.file) == "objects.pim";
        struct Input {
            const char* what;
            Bytes bytes;
            StepResult result;
        };
        Bytes oneOld = c.oldRecord(9);
        // The head is judged before the length: the second and third signatures give CV_ALREADY
        // although an old record follows. Under a plain 1.0 head the length tells. For transfer,
        // 40 + 20 = 60 bytes fit neither layout and give CV_READ, while two new records, 92 bytes,
        // are a multiple of 46 but not of 40. For objects.pim both outcomes are CV_ALREADY.
        std::vector<Input> inputs = {
            {"shorter than the signature", Bytes().Text(0, "QX0"), objects ? CV_ALREADY : CV_READ},
            {"last record incomplete",
             Bytes::Signature10().Append(oneOld).Append(Slice(oneOld, 0, c.oldSize / 2)),
             objects ? CV_ALREADY : CV_READ},
            {"1.1 signature", Bytes::Signature11().Append(oneOld), CV_ALREADY},
            {"1.0 with a sixth byte", Bytes().Text(0, "QX010").Byte(5, 'x').Append(oneOld),
             CV_ALREADY},
            {"1.1 layout under the 1.0 signature",
             Bytes::Signature10().Append(c.expected(oneOld)).Append(c.expected(oneOld)),
             CV_ALREADY},
        };
        for (const Input& in : inputs) {
            SCOPED_TRACE(std::string(c.name) + ": " + in.what);
            Write(c.file, in.bytes);
            EXPECT_EQ(c.run(dir(), path(c.file)), in.result);
            EXPECT_BYTES_EQ(Read(c.file), in.bytes.vector());
            EXPECT_FALSE(Exists("__temp.vtl"));
        }
    }
}

TEST_F(FrameTest, AMissingFileIsSkippedButAMissingObjectsFileIsAnError) {
    for (const FrameCase& c : FrameCases()) {
        SCOPED_TRACE(c.name);
        bool objects = std::string(c.file) == "objects.pim";
        EXPECT_EQ(c.run(dir(), path(c.file)), objects ? CV_OPEN : CV_SKIPPED);
        // The directory is still empty, so the converter made neither the missing file nor a
        // temporary one.
        EXPECT_TRUE(FileNames().empty());
    }
}

TEST_F(FrameTest, AFileWhoseLengthFitsBothLayoutsIsConvertedOnce) {
    // 105 old reports, 23 old transfers and 1362 old imports fill a whole number of new records
    // too; they are 1.0 files all the same, and a second run knows the result by its head.
    struct Case {
        std::size_t frame;  // index into FrameCases()
        unsigned records;
    };
    const std::vector<FrameCase> frames = FrameCases();
    // The lengths agree because 105 * 816 = 68 * 1260, 23 * 40 = 20 * 46, 46 * 40 = 40 * 46 and
    // 1362 * 3388 = 847 * 5448. A test by length alone could not tell the layouts apart here.
    for (const Case& k : std::vector<Case>{{0, 105}, {2, 23}, {2, 46}, {1, 1362}}) {
        const FrameCase& c = frames[k.frame];
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(k.records));
        Bytes input = Bytes::Signature10();
        Bytes expected = ConvertedHead(c);
        for (unsigned r = 0; r < k.records; ++r) {
            Bytes old = c.oldRecord(r);
            input.Append(old);
            expected.Append(c.expected(old));
        }
        Write(c.file, input);
        EXPECT_EQ(c.run(dir(), path(c.file)), CV_OK);
        EXPECT_BYTES_EQ(Read(c.file), expected.vector());
        // Without the changed sixth byte in the head, this run could widen records that are
        // already wide.
        EXPECT_EQ(c.run(dir(), path(c.file)), CV_ALREADY);
        EXPECT_BYTES_EQ(Read(c.file), expected.vector());
    }
}

TEST_F(FrameTest, AReadOnlySourceCannotBeSwappedAndStaysWhole) {
    Bytes input = Bytes::Signature10().Append(OldReport(1, {1, 2, 3, 4}));
    Write("reports.pim", input);
    ASSERT_TRUE(dos::SetReadOnly(path("reports.pim"), true));
    // Reading a read-only file works, so the failure comes only when the converted file is to take
    // its place.
    EXPECT_EQ(ConvertReports(dir(), path("reports.pim")), CV_SWAP);
    EXPECT_BYTES_EQ(Read("reports.pim"), input.vector());
}

TEST_F(FrameTest, ATemporaryFileThatCannotBeMadeStopsBeforeAnyChange) {
    Bytes input = Bytes::Signature10().Append(Bytes(40).Pattern(0, 40, 1));
    Write("transfer.vtl", input);
    std::filesystem::create_directory(hostPath("__temp.vtl"));  // a directory takes the name
    EXPECT_EQ(ConvertTransfer(dir(), path("transfer.vtl")), CV_TEMP_OPEN);
    EXPECT_BYTES_EQ(Read("transfer.vtl"), input.vector());
}

TEST_F(FrameTest, AStaleTemporaryFileIsRemovedBeforeARun) {
    Write("__temp.vtl", Bytes::Signature10().Append(Bytes(10)));
    RemoveStaleTemporaryFile(dir());
    EXPECT_FALSE(Exists("__temp.vtl"));
}

}  // namespace
}  // namespace vtlconv1::testing
