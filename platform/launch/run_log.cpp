/*
 * Writes the log of a run as a line for each event and remembers why writing failed. Open, Line
 * and Close each set errno to 0 before they touch the stream, so that Reason reports a cause from
 * that step and not a stale one. Line does nothing while no file is open, and Close gives the
 * verdict on the whole log.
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

std::string RunLog::Escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable. The cast to unsigned
        // char keeps them from comparing as negative.
        if (c >= 0x20 && c != 0x7F) {
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            // High half first: byte 0x1B becomes "\x1B".
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

bool RunLog::Open(const std::string& hostPath) {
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
    out_ << TimeOfDay() << ' ' << Escaped(what) << ": " << Escaped(text) << '\n';
    // Flushing here also brings a write failure to light at the line that caused it, while errno
    // still belongs to it.
    out_.flush();
    // Only the first failure is kept; later ones would hide its cause.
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
