#include "platform/frontend/batch/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

namespace batch {

namespace {

constexpr std::size_t kDefaultWidth = 80;

// The unit that suits a total ("bytes", "KB", "MB", "GB", "TB") and its size.
std::pair<const char*, double> UnitOf(uint64_t total) {
    static constexpr const char* kUnits[] = {"bytes", "KB", "MB", "GB", "TB"};
    double scale = 1;
    std::size_t unit = 0;
    while (unit + 1 < std::size(kUnits) && static_cast<double>(total) >= scale * 1024) {
        scale *= 1024;
        ++unit;
    }
    return {kUnits[unit], scale};
}

std::string Amount(uint64_t bytes, double scale) {
    if (scale == 1) {
        return std::to_string(bytes);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / scale);
    return text;
}

std::size_t TerminalWidth(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return kDefaultWidth;
}

}  // namespace

std::string ProgressText(const platform::Progress& progress, std::size_t width) {
    std::string tail;
    if (progress.total > 0) {
        uint64_t done = std::min(progress.done, progress.total);
        auto percent =
            static_cast<int>(static_cast<double>(done) * 100 / static_cast<double>(progress.total));
        auto [unit, scale] = UnitOf(progress.total);
        tail = "  " + std::to_string(percent) + "%  " + Amount(done, scale) + " of " +
               Amount(progress.total, scale) + " " + unit;
    }
    std::string file = progress.file;
    std::size_t room = width > tail.size() ? width - tail.size() : 0;
    if (file.size() > room) {
        file = room > 3 ? "..." + file.substr(file.size() - (room - 3)) : std::string();
    }
    return file + tail;
}

ProgressLine::ProgressLine(int fd) : fd_(fd), terminal_(isatty(fd) == 1) {}

void ProgressLine::Write(const std::string& text) {
    // Over the line before: back to its start, the new text, blanks over what is left of it.
    std::string line = "\r" + text;
    if (written_ > text.size()) {
        line += std::string(written_ - text.size(), ' ');
        line += "\r" + text;
    }
    written_ = text.size();
    std::size_t at = 0;
    while (at < line.size()) {
        ssize_t n = ::write(fd_, line.data() + at, line.size() - at);
        if (n <= 0) {
            terminal_ = false;  // the terminal is gone: no more lines
            return;
        }
        at += static_cast<std::size_t>(n);
    }
}

bool ProgressLine::Pulse() {
    const platform::Progress& progress = platform::LatestProgress();
    if (!terminal_ || progress.file.empty()) {
        return false;
    }
    // The last column stays free: writing it would move some terminals to the next line.
    Write(ProgressText(progress, TerminalWidth(fd_) - 1));
    return true;
}

void ProgressLine::End() {
    if (terminal_ && written_ > 0) {
        Write("");
        written_ = 0;
    }
}

}  // namespace batch
