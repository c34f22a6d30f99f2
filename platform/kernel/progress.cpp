#include "platform/kernel/progress.h"

namespace platform {

namespace {

struct ProgressState {
    Progress progress;
    ProgressListener* listener = nullptr;
    std::chrono::steady_clock::time_point next{};
    bool pulsing = false;  // the listener is running: pulses it causes are not passed on
};

ProgressState& State() {
    static ProgressState state;
    return state;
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

const Progress& CurrentProgress() {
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
        s.next = std::chrono::steady_clock::now() + kPulseInterval;
    }
}

FileProgress::FileProgress(std::string_view file, uint64_t total) : file_(file), total_(total) {
    Done(0);
}

ScopedProgressListener::ScopedProgressListener(ProgressListener* listener)
    : before_(State().listener) {
    State().listener = listener;
    State().next = {};
}

ScopedProgressListener::~ScopedProgressListener() {
    State().listener = before_;
    ClearProgress();
}

}  // namespace platform
