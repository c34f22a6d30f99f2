/*
 * Keeps the latest report in the current machine's state and passes pulses on to that machine's
 * listener. Listener scopes must nest, since each puts back the one it found.
 */
#include "platform/kernel/progress.h"

#include "platform/machine/machine.h"

namespace platform {

namespace {

ProgressState& State() {
    return machine::Current().progress();
}

}  // namespace

void ReportProgress(std::string_view file, uint64_t done, uint64_t total) {
    Progress& p = State().progress;
    if (p.file != file) {
        p.file.assign(file);
    }
    p.done = done;
    p.total = total;
    PulseProgress();
}

void ClearProgress() {
    State().progress = Progress{};
}

const Progress& LatestProgress() {
    return State().progress;
}

void PulseProgress() {
    ProgressState& s = State();
    if (s.listener == nullptr || s.pulsing) {
        return;
    }
    auto now = std::chrono::steady_clock::now();
    if (now < s.next) {
        return;
    }
    s.pulsing = true;
    bool shown = s.listener->Pulse();
    s.pulsing = false;
    if (shown) {
        // The clock is read again, so the interval runs from the end of a slow drawing. When
        // nothing was shown, the next pulse may call again.
        s.next = std::chrono::steady_clock::now() + kPulseInterval;
    }
}

FileProgress::FileProgress(std::string_view file, uint64_t total) : file_(file), total_(total) {
    Done(0);
}

ScopedProgressListener::ScopedProgressListener(ProgressListener* listener)
    : before_(State().listener) {
    State().listener = listener;
    // Clears the wait left by the previous listener, so the new one is called at the first pulse.
    State().next = {};
}

ScopedProgressListener::~ScopedProgressListener() {
    State().listener = before_;
    ClearProgress();
}

}  // namespace platform
