/*
 * Appends timed events to a host text file and keeps the first failure as text. Opening, writing
 * and closing share that one message, so a failed open or an early write error still makes the
 * final close return false. Lines written while no file is open are dropped.
 */
#include "platform/launch/run_log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace launch {

namespace {

std::string Reason() {
    return errno != 0 ? std::string(std::strerror(errno)) : std::string("a write failed");
}

// The time of day in UTC, "HH:MM:SS".
std::string TimeOfDay() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[16] = {};
    std::strftime(text, sizeof text, "%H:%M:%S", &utc);
    return text;
}

}  // namespace

bool RunLog::Open(const std::string& hostPath) {
    // Cleared so that an error left by some earlier call is not given as the reason.
    errno = 0;
    out_.open(hostPath, std::ios::binary | std::ios::trunc);
    if (!out_.is_open()) {
        error_ = "cannot be written (" + Reason() + ")";
        return false;
    }
    return true;
}

void RunLog::Line(std::string_view what, std::string_view text) {
    if (!out_.is_open()) {
        return;
    }
    errno = 0;
    out_ << TimeOfDay() << ' ' << what << ": " << text << '\n';
    // Flushing also brings out a write failure here, at the event that met it.
    out_.flush();
    if (!out_ && error_.empty()) {
        error_ = "could not be written completely (" + Reason() + ")";
    }
}

bool RunLog::Close() {
    if (out_.is_open()) {
        errno = 0;
        out_.close();
        if (out_.fail() && error_.empty()) {
            error_ = "could not be written completely (" + Reason() + ")";
        }
    }
    return error_.empty();
}

}  // namespace launch
