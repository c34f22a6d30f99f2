// The progress reports and their pulses: the listener hears the first pulse at once and, once
// it has shown something, the next only after its interval (never from inside itself); a
// file's progress is cleared when its work ends.
#include "platform/kernel/progress.h"

#include <gtest/gtest.h>

#include "tests/support/machine/test_machine.h"

namespace platform {
namespace {

class CountingListener : public ProgressListener {
  public:
    bool Pulse() override {
        ++pulses;
        seen = LatestProgress();
        ReportProgress("inner", 1, 2);  // a pulse from inside: not passed on
        return !seen.file.empty();
    }
    int pulses = 0;
    Progress seen;
};

TEST(ProgressTest, ReportsReachTheListenerAtMostOncePerInterval) {
    vt::testing::TestMachine machine;
    CountingListener listener;
    {
        ScopedProgressListener listen(&listener);
        // Nothing to show: the next pulse comes through at once.
        PulseProgress();
        EXPECT_EQ(listener.pulses, 1);
        ReportProgress("C:\\APP\\BIG.DAT", 10, 100);
        EXPECT_EQ(listener.pulses, 2);
        EXPECT_EQ(listener.seen.file, "C:\\APP\\BIG.DAT");
        EXPECT_EQ(listener.seen.done, 10u);
        EXPECT_EQ(listener.seen.total, 100u);
        // At once again: only the report is kept, the interval has not passed.
        ReportProgress("C:\\APP\\BIG.DAT", 20, 100);
        PulseProgress();
        EXPECT_EQ(listener.pulses, 2);
        EXPECT_EQ(LatestProgress().done, 20u);
    }
    // Without a listener nothing is called, and the scope cleared the report.
    EXPECT_TRUE(LatestProgress().file.empty());
    ReportProgress("X", 1, 1);
    EXPECT_EQ(listener.pulses, 2);
    ClearProgress();
}

TEST(ProgressTest, AFilesProgressEndsWithItsWork) {
    vt::testing::TestMachine machine;
    {
        FileProgress progress("C:\\A.TXT", 4096);
        EXPECT_EQ(LatestProgress().file, "C:\\A.TXT");
        EXPECT_EQ(LatestProgress().done, 0u);
        progress.Done(1024);
        EXPECT_EQ(LatestProgress().done, 1024u);
        EXPECT_EQ(LatestProgress().total, 4096u);
    }
    EXPECT_TRUE(LatestProgress().file.empty());
    EXPECT_EQ(LatestProgress().total, 0u);
}

}  // namespace
}  // namespace platform
