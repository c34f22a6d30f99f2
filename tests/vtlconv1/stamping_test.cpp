// Signature stamping of a whole directory, and of objects.pim at the end of a conversion.
#include <gtest/gtest.h>

#include "tests/vtlconv1/data_dir_fixture.h"
#include "vtlconv1/formats/stamping.h"

namespace vtlconv1::testing {
namespace {

class StampingTest : public DataDirTest {
  protected:
    // One context serves every call in a test, so messageFileName holds whatever the latest call
    // left there and must be checked before the next one.
    StepContext context_;
};

// The same seed gives the same 30 bytes here and in Data11, so Data11(n) is exactly what Data10(n)
// must look like once stamped.
Bytes Data10(unsigned seed) {
    return Bytes::Signature10().Append(Bytes(30).Pattern(0, 30, seed));
}
Bytes Data11(unsigned seed) {
    return Bytes::Signature11().Append(Bytes(30).Pattern(0, 30, seed));
}

TEST_F(StampingTest, StampsEveryDataFileButObjectsAndReportsTheLastFile) {
    // This is a record file that was converted but not yet stamped: the sixth byte is 1. Stamping
    // must replace that byte along with the version digits, leaving the 26 bytes after it as they
    // are.
    Write("calendar.vtl", Bytes().Text(0, "QX010").Byte(5, 1).Append(Bytes(26)));
    Write("E0000002.MED", Data10(1));
    Write("LOCAL.DIC", Bytes(10).Pattern(0, 10, 3));
    Write("objects.pim", Data10(2));
    Write("OBJ00000.PIM", Data11(4));
    Write("zz.txt", Bytes().Text(0, "user's notes"));
    // The result comes from zz.txt, the last name listed. LOCAL.DIC has no signature either, but
    // it must come through unchanged and must not stop the walk.
    EXPECT_EQ(StampDirectory(dir(), context_), CV_NOT_DATA);
    EXPECT_EQ(context_.messageFileName, "zz.txt");
    EXPECT_BYTES_EQ(Read("calendar.vtl"), Bytes::Signature11().Append(Bytes(26)).vector());
    EXPECT_BYTES_EQ(Read("E0000002.MED"), Data11(1).vector());
    EXPECT_BYTES_EQ(Read("LOCAL.DIC"), Bytes(10).Pattern(0, 10, 3).vector());
    EXPECT_BYTES_EQ(Read("OBJ00000.PIM"), Data11(4).vector());
    EXPECT_BYTES_EQ(Read("objects.pim"), Data10(2).vector());  // left for the end
    EXPECT_BYTES_EQ(Read("zz.txt"), Bytes().Text(0, "user's notes").vector());

    // The second step runs after the walk and touches objects.pim alone; repeating it finds the
    // 1.1 signature and answers CV_ALREADY.
    EXPECT_EQ(StampObjectsFile(dir(), context_), CV_OK);
    EXPECT_BYTES_EQ(Read("objects.pim"), Data11(2).vector());
    EXPECT_EQ(context_.messageFileName, "objects.pim");
    EXPECT_EQ(StampObjectsFile(dir(), context_), CV_ALREADY);
}

TEST_F(StampingTest, ObjectsFileListedLastCountsAsTheLastFileExamined) {
    // objects.pim takes its stamp at the end of the conversion, but the walk's result is the
    // one it gives when it is the last file listed: a user's file before it passes silently.
    Write("calendar.vtl", Data10(1));
    // Listed last, this file would make the result CV_NOT_DATA. Here objects.pim follows it and
    // gives CV_OK, although its bytes stay at 1.0.
    Write("notes.txt", Bytes().Text(0, "user's notes"));
    Write("objects.pim", Data10(2));
    EXPECT_EQ(StampDirectory(dir(), context_), CV_OK);
    EXPECT_EQ(context_.messageFileName, "objects.pim");
    EXPECT_BYTES_EQ(Read("calendar.vtl"), Data11(1).vector());
    EXPECT_BYTES_EQ(Read("objects.pim"), Data10(2).vector());  // left for the end
}

TEST_F(StampingTest, TheLastFileDecidesTheResult) {
    struct Case {
        const char* what;
        Bytes last;
        StepResult result;
    };
    std::vector<Case> cases = {
        {"1.0", Data10(1), CV_OK},
        {"1.1 already", Data11(1), CV_ALREADY},
        {"no signature", Bytes().Text(0, "hello world"), CV_NOT_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The three files are written afresh for each case, because the walk of the case before
        // may have stamped Z.PIM.
        Write("A.PIM", Data11(5));  // an earlier CV_ALREADY passes silently
        Write("B.TXT", Bytes().Text(0, "no data here"));
        Write("Z.PIM", c.last);
        EXPECT_EQ(StampDirectory(dir(), context_), c.result);
        EXPECT_EQ(context_.messageFileName, "Z.PIM");
    }
}

TEST_F(StampingTest, StopsAtAShortOrReadOnlyFile) {
    Write("A.PIM", Data10(1));
    // Three bytes are too few to hold a signature. The walk stops here: A.PIM keeps its new stamp,
    // nothing is rolled back, and C.PIM is never reached.
    Write("B.PIM", Bytes().Text(0, "QX0"));
    Write("C.PIM", Data10(2));
    EXPECT_EQ(StampDirectory(dir(), context_), CV_READ);
    EXPECT_EQ(context_.messageFileName, "B.PIM");
    EXPECT_BYTES_EQ(Read("A.PIM"), Data11(1).vector());
    EXPECT_BYTES_EQ(Read("C.PIM"), Data10(2).vector());

    // B.PIM is now long enough but cannot be opened for writing. A.PIM already carries 1.1 from
    // the first run and passes, so the walk again ends at B.PIM.
    Write("B.PIM", Data10(3));
    ASSERT_TRUE(dos::SetReadOnly(path("B.PIM"), true));
    EXPECT_EQ(StampDirectory(dir(), context_), CV_OPEN);
    EXPECT_BYTES_EQ(Read("C.PIM"), Data10(2).vector());
}

TEST_F(StampingTest, LocalDictionaryNeedsSixBytes) {
    Write("LOCAL.DIC", Bytes(5, std::byte{'a'}));
    EXPECT_EQ(StampDirectory(dir(), context_), CV_READ);
    Write("LOCAL.DIC", Bytes(6, std::byte{'a'}));
    EXPECT_EQ(StampDirectory(dir(), context_), CV_OK);
}

TEST_F(StampingTest, AnEmptyDirectoryAndSubdirectories) {
    EXPECT_EQ(StampDirectory(dir(), context_), CV_OK);
    // A subdirectory must not be opened as a data file; the result stays that of an empty
    // directory.
    std::filesystem::create_directory(hostPath("SUB"));
    EXPECT_EQ(StampDirectory(dir(), context_), CV_OK);
}

}  // namespace
}  // namespace vtlconv1::testing
