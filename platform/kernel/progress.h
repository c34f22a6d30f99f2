// How far long work has come. A copy, an unpacking or a conversion reports the file it works
// on and how many of its bytes are done; a front end may show it (the terminal's status line,
// the batch run's --progress line). Every report and every pass through the platform's yield
// points (PeekMessage, SetCursor) is a pulse: at most a few times a second the listener is
// called, from the program's own thread, to draw again. A pulse between those costs one look
// at the clock, so the work does not slow down.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct Progress {
    std::string file;    // what the work is on now ("" when nothing is reported)
    uint64_t done = 0;   // its bytes done
    uint64_t total = 0;  // its size in bytes; 0 when not known
};

// Whoever shows the progress: called at a pulse, at most once per kPulseInterval after it last
// showed something.
class ProgressListener {
  public:
    virtual ~ProgressListener() = default;
    // True when something was shown (the interval then begins).
    virtual bool Pulse() = 0;
};

inline constexpr std::chrono::milliseconds kPulseInterval{200};

// The progress of one machine: the latest report and who shows it.
struct ProgressState {
    Progress progress;
    ProgressListener* listener = nullptr;
    std::chrono::steady_clock::time_point next{};
    bool pulsing = false;  // the listener is running: pulses it causes are not passed on
};

// The work is on file, done of total bytes (total 0: not known). A pulse.
void ReportProgress(std::string_view file, uint64_t done, uint64_t total);
// The work reported has ended: nothing is shown for it any more.
void ClearProgress();
// The latest report.
const Progress& LatestProgress();
// A yield point of the platform: calls the listener when its interval has passed.
void PulseProgress();

// The work on one file from its start to its end: reported at 0 when made, at each step, and
// cleared when it goes.
class FileProgress {
  public:
    FileProgress(std::string_view file, uint64_t total);
    ~FileProgress() { ClearProgress(); }
    FileProgress(const FileProgress&) = delete;
    FileProgress& operator=(const FileProgress&) = delete;
    void Done(uint64_t done) { ReportProgress(file_, done, total_); }

  private:
    std::string file_;
    uint64_t total_;
};

// The listener of the current machine (null for none); the scope puts back the one before.
class ScopedProgressListener {
  public:
    explicit ScopedProgressListener(ProgressListener* listener);
    ~ScopedProgressListener();
    ScopedProgressListener(const ScopedProgressListener&) = delete;
    ScopedProgressListener& operator=(const ScopedProgressListener&) = delete;

  private:
    ProgressListener* before_;
};

}  // namespace platform
