// The set reader in the test's own process, on drives held in memory: what a stop leaves, and
// how records of directories not taken are passed over.
#include <gtest/gtest.h>

#include "tools/vtlextract/set_reading.h"

namespace vtlextract {
namespace {

// Two directories and two records, one in each: the second number of a record picks the directory,
// so B.TXT with 1 lands in C:\MEM\DOCS.
constexpr char kScript[] =
    "[application]\n"
    "(\"Mem\", \"Mem\", \"MEM\", \"Installation of Mem\", \"\", \"\", \"\", \"MEM.EXE\", NONE)\n\n"
    "[directory]\n"
    "(\"Main\", \"&Main:\", \"MainDir\", \"C:\\MEM\", \"Copying...\", \"\", 100, 100, 0, 0, "
    "OVERWRITE)\n"
    "(\"Docs\", \"&Docs:\", \"\", \"C:\\MEM\\DOCS\", \"Copying...\", \"\", 100, 100, 0, 0, "
    "OVERWRITE)\n\n"
    "[diskette]\n(\"Mem 1\")\n\n"
    "[file]\n"
    "(0, 0, \"A.TXT\", \"A.TXT\", NONE)\n"
    "(0, 1, \"B.TXT\", \"B.TXT\", NONE)\n";

ReadRequest MemoryRequest() {
    ReadRequest request;
    dos::MemoryDriveConfig diskette;
    diskette.files["INSTALL.INF"] = kScript;
    diskette.files["A.TXT"] = "alpha";
    diskette.files["B.TXT"] = "beta";
    request.drives.memoryDrives[kSetDrive] = std::move(diskette);
    // Indexing alone creates the entry, so the staging drive exists and starts with the default
    // configuration.
    request.drives.memoryDrives[kStagingDrive];
    request.checksums = true;
    return request;
}

TEST(SetReading, AllRecordsOfTheChosenDirectoriesAreRead) {
    const SetContents all = ReadSet(MemoryRequest());
    ASSERT_TRUE(all.good());
    ASSERT_EQ(all.files.size(), 2u);
    EXPECT_EQ(all.files[1].dosPath, "C:\\MEM\\DOCS\\B.TXT");
    EXPECT_EQ(all.files[1].sha256,
              "f44e64e75f3948e9f73f8dfa94721c4ce8cbb4f265c4790c702b2d41cfbf2753");

    ReadRequest docs = MemoryRequest();
    // The lower-case name still selects the directory written as Docs in the script.
    docs.only = std::set<std::string>{"docs"};
    const SetContents some = ReadSet(std::move(docs));
    ASSERT_TRUE(some.good());
    ASSERT_EQ(some.files.size(), 1u);
    EXPECT_EQ(some.files[0].relative, "B.TXT");
    // A record keeps its place in the script, counted from 0, even when the records before it are
    // passed over.
    EXPECT_EQ(some.files[0].record, 1);
}

TEST(SetReading, AStopReadsNoFurtherRecord) {
    RequestStop();
    const SetContents stopped = ReadSet(MemoryRequest());
    // Cleared before the checks, since a failed ASSERT leaves the test at once and the stop would
    // carry over into later tests of this process.
    ClearStop();
    EXPECT_TRUE(stopped.scriptRead);
    EXPECT_TRUE(stopped.files.empty());
    ASSERT_EQ(stopped.problems.size(), 1u);
    EXPECT_EQ(stopped.problems[0].record, 0);
    EXPECT_EQ(stopped.problems[0].reason, "stopped before this record");
}

}  // namespace
}  // namespace vtlextract
