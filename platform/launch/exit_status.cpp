// The exit status of the process from the outcome of the program's run.
#include "platform/launch/launch.h"

namespace launch {

int ExitStatus(const platform::Outcome& outcome) {
    switch (outcome.kind) {
        case platform::Outcome::Kind::Succeeded:
            return kExitSucceeded;
        case platform::Outcome::Kind::Failed:
        case platform::Outcome::Kind::Cancelled:
            return kExitFailed;
        case platform::Outcome::Kind::GaveUp:
            return kExitGaveUp;
        case platform::Outcome::Kind::BadArguments:
            return kExitBadOptions;
    }
    return kExitFailed;
}

}  // namespace launch
