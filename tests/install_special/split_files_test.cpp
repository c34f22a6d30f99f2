// Split files (types 16 and 19): joining in segment order, the state carried from record to
// record, and the order errors.
#include <string>

#include <gtest/gtest.h>

#include "install/transfer/special_files.h"
#include "tests/install_special/special_machine.h"
#include "tools/instpack/special_file.h"

namespace install::testing {
namespace {

const char kDestination[] = "C:\\BIG.DAT";

// Puts segment i of the list on the diskette as SEG<i>.SPL and installs it.
int16_t Take(SpecialMachine& m, const std::vector<Bytes>& segments, std::size_t i) {
    const std::string name = "SEG" + std::to_string(i) + ".SPL";
    m.Put('A', name, segments[i]);
    std::string destination = kDestination;
    return InstallSpecialFile(m.context(), m.split, RecordNamed(name), "A:\\" + name, destination);
}

// The number is the position in the test's list, which forms the file name, not the segment number
// in the header.
std::string OutOfSequence(std::size_t i) {
    return "Split file segment SEG" + std::to_string(i) +
           ".SPL received out of sequence.   (INFO 71)";
}

// Shifting in i >> 5 changes the pattern every 32 bytes, so lost or swapped segments show up. For
// i = 40, 280 ^ 1 is 281, stored as 25.
Bytes Sample(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) {
        b[i] = static_cast<uint8_t>((i * 7) ^ (i >> 5));
    }
    return b;
}

TEST(SplitFiles, SegmentsJoinInOrderForBothTypes) {
    for (uint8_t type : {uint8_t{16}, uint8_t{19}}) {
        SpecialMachine m;
        const Bytes data = Sample(30000);
        const std::vector<Bytes> segments = instpack::MakeSegments(type, data, 4000);
        // At least three segments, so that there is a middle one that neither starts nor ends the
        // join.
        ASSERT_GE(segments.size(), 3u);
        for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
            ASSERT_EQ(Take(m, segments, i), 1);
            EXPECT_EQ(m.split.lastSegment, static_cast<int16_t>(i));
            EXPECT_EQ(m.split.splitType, type);
        }
        // The last segment is taken outside the loop because it completes the join and resets the
        // state to -1 and 0, where the others leave their own number and type.
        ASSERT_EQ(Take(m, segments, segments.size() - 1), 1);
        EXPECT_EQ(m.Get('C', "BIG.DAT"), data) << int{type};
        EXPECT_EQ(m.split.lastSegment, -1);
        EXPECT_EQ(m.split.splitType, 0);
        EXPECT_TRUE(m.BoxTexts().empty());
        EXPECT_TRUE(m.TempEntries().empty());
    }
}

TEST(SplitFiles, OneSegmentFileIsCopiedWithoutItsHeader) {
    SpecialMachine m;
    // The high bit of the segment byte marks the last segment and the low bits hold its number:
    // 0x80 is segment 0 and also the last, 0x81 is segment 1 and the last.
    const std::vector<Bytes> segments = {WithHeader(6, 16, 0x80, 0, ToBytes("whole"))};
    ASSERT_EQ(Take(m, segments, 0), 1);
    EXPECT_EQ(m.Get('C', "BIG.DAT"), ToBytes("whole"));
    EXPECT_EQ(m.split.lastSegment, -1);
}

TEST(SplitFiles, SegmentOneFirstIsRejected) {
    SpecialMachine m;
    // The first entry is never installed; it only fills index 0 so that the segment under test is
    // named SEG1.
    const std::vector<Bytes> segments = {WithHeader(6, 16, 0, 0, {}),
                                         WithHeader(6, 16, 0x81, 0, ToBytes("x"))};
    EXPECT_EQ(Take(m, segments, 1), 0);
    EXPECT_EQ(m.BoxTexts(), (std::vector<std::string>{OutOfSequence(1)}));
    EXPECT_EQ(m.split.lastSegment, -1);
    EXPECT_FALSE(m.Get('C', "BIG.DAT"));
}

TEST(SplitFiles, SegmentZeroWhileJoiningIsRejectedAndTheJoinGoesOn) {
    SpecialMachine m;
    const std::vector<Bytes> segments = {WithHeader(6, 16, 0, 0, ToBytes("ab")),
                                         WithHeader(6, 16, 0, 0, ToBytes("zz")),
                                         WithHeader(6, 16, 0x81, 0, ToBytes("cd"))};
    ASSERT_EQ(Take(m, segments, 0), 1);
    // The refused segment leaves lastSegment at 0 and its "zz" is dropped, so the real segment 1
    // can still complete the file as "abcd".
    EXPECT_EQ(Take(m, segments, 1), 0);
    EXPECT_EQ(m.BoxTexts(), (std::vector<std::string>{OutOfSequence(1)}));
    EXPECT_EQ(m.split.lastSegment, 0);
    ASSERT_EQ(Take(m, segments, 2), 1);
    EXPECT_EQ(m.Get('C', "BIG.DAT"), ToBytes("abcd"));
}

TEST(SplitFiles, OtherTypeWhileJoiningIsRejectedAndTheJoinGoesOn) {
    SpecialMachine m;
    // The second entry has the right number but the wrong type, the third the right type but
    // number 2 where 1 is due. Both are refused, and the fourth, the true segment 1, still fits.
    const std::vector<Bytes> segments = {
        WithHeader(6, 16, 0, 0, ToBytes("ab")), WithHeader(6, 19, 1, 0x55, ToBytes("zz")),
        WithHeader(6, 16, 2, 0, ToBytes("zz")), WithHeader(6, 16, 0x81, 0, ToBytes("cd"))};
    ASSERT_EQ(Take(m, segments, 0), 1);
    EXPECT_EQ(Take(m, segments, 1), 0);  // type 19
    EXPECT_EQ(Take(m, segments, 2), 0);  // skips segment 1
    EXPECT_EQ(m.BoxTexts(), (std::vector<std::string>{OutOfSequence(1), OutOfSequence(2)}));
    EXPECT_EQ(m.split.splitType, 16);
    ASSERT_EQ(Take(m, segments, 3), 1);
    EXPECT_EQ(m.Get('C', "BIG.DAT"), ToBytes("abcd"));
}

TEST(SplitFiles, DamagedJoinedPackedFileIsDeletedWithItsTemporaryFile) {
    SpecialMachine m;
    // Each stream is padded to whole bytes by itself, so they join to 06 20 06 30. That reads as
    // codes 0x062 and 0x006 with 8 bits left over and no end code, which makes the expansion fail.
    const std::vector<Bytes> segments = {WithHeader(6, 19, 0, 0x55, CodeStream({'a' + 1})),
                                         WithHeader(6, 19, 0x81, 0x55, CodeStream({'b' + 1}))};
    ASSERT_EQ(Take(m, segments, 0), 1);
    EXPECT_EQ(Take(m, segments, 1), 0);
    ASSERT_EQ(m.BoxTexts().size(), 1u);
    // The error names the destination and not a segment, as the damage only shows once the joined
    // data is expanded.
    EXPECT_NE(m.BoxTexts()[0].find("Improper header format in packed file C:\\BIG.DAT."),
              std::string::npos)
        << m.BoxTexts()[0];
    EXPECT_FALSE(m.Get('C', "BIG.DAT"));
    EXPECT_TRUE(m.TempEntries().empty());
    // All segments had arrived, so the join is over even though the expansion failed.
    EXPECT_EQ(m.split.lastSegment, -1);
}

TEST(SplitFiles, FailedAppendLosesTheJoinedFileAndKeepsTheState) {
    SpecialMachine m;
    const std::vector<Bytes> segments = {WithHeader(6, 16, 0, 0, ToBytes("ab")),
                                         WithHeader(6, 16, 1, 0, ToBytes("cd"))};
    ASSERT_EQ(Take(m, segments, 0), 1);
    // The file joined so far is a partial file beside the destination; it vanishes.
    EXPECT_FALSE(m.Get('C', "BIG.DAT"));
    ASSERT_TRUE(m.split.joined.active());
    // Removing the partial file on the host makes the next append fail to open it. The box still
    // names the final destination, not the partial file.
    std::filesystem::remove(*dos::HostPath(m.split.joined.path()));
    EXPECT_EQ(Take(m, segments, 1), 0);
    EXPECT_EQ(
        m.BoxTexts(),
        (std::vector<std::string>{"Could not open file C:\\BIG.DAT for appending.   (INFO 42)"}));
    // Unlike a failed expansion, a failed append does not advance or reset the join: segment 0
    // remains the last one taken.
    EXPECT_EQ(m.split.lastSegment, 0);
}

}  // namespace
}  // namespace install::testing
