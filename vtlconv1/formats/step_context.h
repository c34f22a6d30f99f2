// What a conversion step may tell the window while it runs: the name of the file it is working
// on (named in the step's messages), a tick of the progress line, and each file it has done.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/kernel/progress.h"
#include "platform/kernel/run_report.h"

namespace vtlconv1 {

// The file name buffer holds an 8.3 name: 12 characters and the terminator.
inline constexpr std::size_t kMessageFileNameSize = 13;

struct StepContext {
    std::string messageFileName;            // at most kMessageFileNameSize - 1 characters
    std::function<void()> advanceProgress;  // may be empty
    std::function<void(const platform::FileConverted&)> fileDone;  // may be empty

    void SetMessageFileName(std::string_view name) {
        messageFileName.assign(name.substr(0, kMessageFileNameSize - 1));
        platform::ReportProgress(messageFileName, 0, 0);
    }
    void AdvanceProgress() const {
        if (advanceProgress) {
            advanceProgress();
        }
    }
    void FileDone(const platform::FileConverted& file) const {
        if (fileDone) {
            fileDone(file);
        }
    }
};

}  // namespace vtlconv1
