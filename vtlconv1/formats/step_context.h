// What a conversion step may tell the window while it runs: the name of the file it is working
// on (named in the step's messages) and a tick of the progress line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/kernel/progress.h"

namespace vtlconv1 {

// The file name buffer holds an 8.3 name: 12 characters and the terminator.
inline constexpr std::size_t kMessageFileNameSize = 13;

struct StepContext {
    std::string messageFileName;            // at most kMessageFileNameSize - 1 characters
    std::function<void()> advanceProgress;  // may be empty

    void SetMessageFileName(std::string_view name) {
        messageFileName.assign(name.substr(0, kMessageFileNameSize - 1));
        platform::ReportProgress(messageFileName, 0, 0);
    }
    void AdvanceProgress() const {
        if (advanceProgress) {
            advanceProgress();
        }
    }
};

}  // namespace vtlconv1
