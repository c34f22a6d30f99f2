// The exit status of each outcome of a program's run.
#include <gtest/gtest.h>

#include "platform/launch/launch.h"

namespace launch {
namespace {

// Maps each kind of outcome to its exit status, then pins the numbers themselves.
TEST(ExitStatusTest, EachOutcomeHasItsStatus) {
    using Kind = platform::Outcome::Kind;
    struct Case {
        Kind kind;
        int status;
    };
    const Case cases[] = {
        {Kind::Succeeded, kExitSucceeded},
        {Kind::Failed, kExitFailed},
        {Kind::Cancelled, kExitFailed},
        {Kind::GaveUp, kExitGaveUp},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExitStatus(platform::Outcome{c.kind, "the message"}), c.status)
            << static_cast<int>(c.kind);
    }
    // Scripts may test these numbers, and the table above would still pass if a constant changed
    // its value.
    EXPECT_EQ(kExitSucceeded, 0);
    EXPECT_EQ(kExitFailed, 1);
    EXPECT_EQ(kExitGaveUp, 3);
}

}  // namespace
}  // namespace launch
