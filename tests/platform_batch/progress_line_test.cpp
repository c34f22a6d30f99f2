// The text of the batch run's progress line, one case a line.
#include "platform/frontend/batch/progress_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/machine/test_machine.h"

namespace batch {
namespace {

TEST(ProgressTextTest, Cases) {
    struct Case {
        const char* file;
        uint64_t done, total;
        std::size_t width;
        const char* text;
    };
    // A name that doesn't fit loses its beginning, while the figures stay whole. At width 30, the
    // 19 characters of "  50%  1 of 2 bytes" leave 11, which "...FILE.DAT" fills exactly.
    const Case cases[] = {
        {"C:\\A.TXT", 0, 0, 79, "C:\\A.TXT"},  // size not known
        {"C:\\A.TXT", 100, 400, 79, "C:\\A.TXT  25%  100 of 400 bytes"},
        {"C:\\B.DAT", 1536, 3072, 79, "C:\\B.DAT  50%  1.5 of 3.0 KB"},
        {"C:\\C.DAT", 3 << 20, 3 << 20, 79, "C:\\C.DAT  100%  3.0 of 3.0 MB"},
        {"C:\\D.DAT", 5, 4, 79, "C:\\D.DAT  100%  4 of 4 bytes"},  // never past the end
        {"C:\\VERY\\LONG\\PATH\\FILE.DAT", 1, 2, 30, "...FILE.DAT  50%  1 of 2 bytes"},
        {"C:\\VERY\\LONG\\PATH\\FILE.DAT", 0, 0, 11, "...FILE.DAT"},
    };
    for (const Case& c : cases) {
        platform::Progress p{c.file, c.done, c.total};
        std::string text = ProgressText(p, c.width);
        EXPECT_EQ(text, c.text) << c.file << " " << c.width;
        EXPECT_LE(text.size(), c.width);
    }
}

TEST(ProgressLineTest, NothingIsWrittenWhereThereIsNoTerminal) {
    vt::testing::TestMachine m;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        // A pipe is not a terminal, so the line must stay silent. The inner scope destroys it
        // before the pipe is read, so output from its destructor would be noticed too.
        ProgressLine line(fds[1]);
        EXPECT_FALSE(line.shown());
        platform::ReportProgress("C:\\A.TXT", 1, 2);
        line.Pulse();
        line.End();
        platform::ClearProgress();
    }
    // The write end must be closed before reading. With a writer still open, reading the empty
    // pipe would block instead of returning 0 for end of file.
    close(fds[1]);
    char buffer[16];
    EXPECT_EQ(read(fds[0], buffer, sizeof buffer), 0);
    close(fds[0]);
}

}  // namespace
}  // namespace batch
