// The batch run's progress line (--progress): while the program works, one line on standard
// error, written over a few times a second, names the file being worked on and how far it has
// come. Only a terminal gets it; elsewhere nothing is written.
#pragma once

#include <cstddef>
#include <string>

#include "platform/kernel/progress.h"

namespace batch {

// The text of the line: the file (cut from its start to fit width) and, where its size is
// known, the share done and the bytes, e.g. "C:\APP\DATA.BIN  45%  12.3 of 27.3 MB".
std::string ProgressText(const platform::Progress& progress, std::size_t width);

class ProgressLine : public platform::ProgressListener {
  public:
    // fd: where the line goes (standard error); nothing is written unless it is a terminal.
    explicit ProgressLine(int fd);
    bool shown() const { return terminal_; }
    bool Pulse() override;
    // The run is over: the line, if one was written, is blanked (the cursor at its start).
    void End();

  private:
    void Write(const std::string& text);
    int fd_;
    bool terminal_;
    std::size_t written_ = 0;  // characters on the line now
};

}  // namespace batch
