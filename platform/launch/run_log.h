// The plain-text log of a run (--log FILE): one line an event, each after a time of day, written
// as the run goes so that a run that is killed leaves what it did so far.
#pragma once

#include <fstream>
#include <string>
#include <string_view>

namespace launch {

class RunLog {
  public:
    // Creates or empties the host file; false (error() filled) when it cannot be written.
    bool Open(const std::string& hostPath);
    bool IsOpen() const { return out_.is_open(); }
    // Writes "HH:MM:SS WHAT: TEXT", one event on one line: control characters in WHAT and TEXT
    // (line ends in host paths, say) are written escaped (Escaped). A failed write is
    // remembered (error()).
    void Line(std::string_view what, std::string_view text);
    // The text with its control characters as "\n", "\r", "\t" or "\xHH".
    static std::string Escaped(std::string_view text);
    // Closes the file; false when something could not be written.
    bool Close();
    // Why the log could not be written; empty while all went well.
    const std::string& error() const { return error_; }

  private:
    std::ofstream out_;
    std::string error_;
};

}  // namespace launch
