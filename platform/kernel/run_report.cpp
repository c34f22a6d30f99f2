// Reports go to the observer of the current machine's kernel (KernelConfig::observer), if any.
#include "platform/kernel/run_report.h"

#include "platform/kernel/kernel.h"
#include "platform/machine/machine.h"

namespace platform {

namespace {

RunObserver* Observer() {
    // Looked up anew at each report, so it goes to the machine current at that moment; with none,
    // Current() is not called.
    return machine::HasCurrent() ? machine::Current().kernel().config().observer : nullptr;
}

}  // namespace

// The observer runs inside this call on the caller's own object, so it must copy what it keeps.
void ReportBox(const BoxAnswered& box) {
    if (RunObserver* o = Observer()) {
        o->Box(box);
    }
}

void ReportWait(const WaitAnswered& wait) {
    if (RunObserver* o = Observer()) {
        o->Wait(wait);
    }
}

void ReportFileInstalled(const FileInstalled& file) {
    if (RunObserver* o = Observer()) {
        o->File(file);
    }
}

// FlushProfile calls this once per changed value, after the new file is in place.
void ReportProfileChanged(const ProfileChanged& change) {
    if (RunObserver* o = Observer()) {
        o->Profile(change);
    }
}

void ReportDisketteUnusable(const DisketteUnusable& diskette) {
    if (RunObserver* o = Observer()) {
        o->Diskette(diskette);
    }
}

void ReportHostRefused(const HostRefused& refused) {
    if (RunObserver* o = Observer()) {
        o->Refused(refused);
    }
}

// An observer that does not override Notice drops the line.
void ReportNotice(const std::string& line) {
    if (RunObserver* o = Observer()) {
        o->Notice(line);
    }
}

}  // namespace platform
