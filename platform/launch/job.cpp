/*
 * Holds one process-wide success flag, false until ReportJobSucceeded() sets it.
 */
#include "platform/launch/launch.h"

namespace platform {

namespace {
bool jobSucceeded = false;
}  // namespace

void ReportJobSucceeded(bool succeeded) {
    jobSucceeded = succeeded;
}
bool JobSucceeded() {
    return jobSucceeded;
}

}  // namespace platform
