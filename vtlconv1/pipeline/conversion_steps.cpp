/*
 * Runs the conversion as a chain of window messages, one step per message. StartConversion resets
 * the counters and posts the first message; RunStep does the work for the message it gets and
 * posts the next one if GoesOn allows it. ConverterState carries the step count, the changed files
 * and the outcome from step to step, and files handled by the steps are recorded through NoteFile.
 * The text check ends the chain, with Complete restoring the window.
 */
#include "vtlconv1/pipeline/conversion_steps.h"

#include <functional>
#include <string>

#include "platform/ascii/ascii_case.h"
#include "platform/dos/dos.h"
#include "platform/kernel/run_report.h"
#include "vtlconv1/formats/calendar_conversion.h"
#include "vtlconv1/formats/conversion_frame.h"
#include "vtlconv1/formats/import_conversion.h"
#include "vtlconv1/formats/link_repair.h"
#include "vtlconv1/formats/objects_conversion.h"
#include "vtlconv1/formats/reports_conversion.h"
#include "vtlconv1/formats/stamping.h"
#include "vtlconv1/formats/text_check.h"
#include "vtlconv1/formats/transfer_conversion.h"
#include "vtlconv1/pipeline/messages.h"
#include "vtlconv1/pipeline/step_results.h"
#include "vtlconv1/resources/resource_ids.h"

namespace vtlconv1 {

namespace {

// Step paths are built in buffers of 256 bytes.
constexpr std::size_t kStepPathSize = 256;

// These values index kStepFileNames, so they must follow the order of that table.
enum FileIndex {
    kObjects = 0,
    kCalendar = 1,
    kImport = 2,
    kTransfer = 3,
    kReports = 4,
    kLinks = 5
};

std::string StepPath(const ConverterState& state, FileIndex file) {
    std::string path = state.dataDir + std::string(kStepFileNames[file]);
    if (path.size() > kStepPathSize - 1) {
        path.clear();  // never reached: directory tests refuse directories this long
    }
    return path;
}

// The length of the file at path; -1 when it cannot be opened.
int64_t FileLength(const std::string& path) {
    dos::File file(dos::Open(path, dos::kRead));
    return file ? dos::Length(file.get()) : -1;
}

// The singular is used for exactly 1: one file and eight steps give "converted 1 file in 8 steps",
// while none gives "0 files".
std::string WorkText(const ConverterState& state) {
    const std::size_t files = state.filesChanged.size();
    return "converted " + std::to_string(files) + (files == 1 ? " file in " : " files in ") +
           std::to_string(state.stepsRun) + (state.stepsRun == 1 ? " step" : " steps");
}

// Reports a negative code; true when the chain goes on.
bool GoesOn(ConverterState& state, win::HWND window, StepResult code, std::string_view name) {
    // A negative code does not have to end the chain: ReportStepResult decides, and its 0 means
    // carry on. The summary is written just for a stop.
    if (code >= 0 || ReportStepResult(state, window, code, name) == 0) {
        return true;
    }
    state.outcome.summary = WorkText(state) + " before it stopped";
    return false;
}

void NoteFile(ConverterState& state, const platform::FileConverted& file) {
    if (file.changed) {
        // Upper case gives one key for a file that different steps spell differently, such as
        // objects.pim and OBJECTS.PIM.
        state.filesChanged.insert(ascii::Upper(file.file));
    }
    platform::ReportFileConverted(file);
}

// Runs a step that converts the layout of one file, and reports what it did to the file.
StepResult ConvertFile(ConverterState& state, const std::string& path, std::string_view step,
                       const std::function<StepResult()>& convert) {
    // The length must be taken before convert runs, because the step may replace the file at this
    // path.
    const int64_t before = FileLength(path);
    const StepResult code = convert();
    if (code == CV_SKIPPED) {
        return code;  // there is no such file
    }
    platform::FileConverted done;
    done.file = path;
    done.step = std::string(step);
    done.before = before;
    done.after = FileLength(path);
    // Codes other than CV_OK count as unchanged, so such a file does not enter filesChanged.
    done.changed = code == CV_OK;
    done.result = code == CV_OK        ? "converted"
                  : code == CV_ALREADY ? "already converted, left as it is"
                                       : "failed, left as it was";
    NoteFile(state, done);
    return code;
}

void Complete(ConverterState& state, win::HWND window) {
    win::ShowCursor(false);
    win::SetCursor(state.savedCursor);
    win::EnableWindow(win::GetDlgItem(window, ID_CANCEL), true);
    // Both buttons are enabled before SetFocus below, since a disabled window cannot take the
    // keyboard focus.
    win::EnableWindow(win::GetDlgItem(window, ID_CONVERT), true);
    LoadMessageArea(state.instance, window, IDS_COMPLETED);
    win::SetFocus(win::GetDlgItem(window, ID_CANCEL));
    state.outcome =
        platform::Outcome::Succeeded(MessageText(state.instance, IDS_COMPLETED, std::nullopt))
            .WithSummary(WorkText(state) + ": " + state.dataDir);
}

// A record-file step: its file, its conversion, and the next message.
bool RunFileStep(ConverterState& state, win::HWND window, FileIndex file, std::string_view step,
                 StepResult (*convert)(std::string_view, std::string_view)) {
    const std::string path = StepPath(state, file);
    // The lambda binds directory and path, which fits a two-argument conversion to the call
    // without arguments that ConvertFile makes. The calendar step does not come through here
    // because its conversion also needs the step context.
    StepResult code = ConvertFile(state, path, step, [&] { return convert(state.dataDir, path); });
    return GoesOn(state, window, code, kStepFileNames[file]);
}

}  // namespace

// Relies on the step messages being numbered without gaps, with CVM_CALENDAR lowest and
// CVM_TEXTCHECK highest.
bool IsStepMessage(win::UINT message) {
    return message >= CVM_CALENDAR && message <= CVM_TEXTCHECK;
}

void StartConversion(ConverterState& state, win::HWND window) {
    // A temporary file that a killed earlier run left is never needed (see the frame).
    RemoveStaleTemporaryFile(state.dataDir);
    // Cleared here so that a second conversion in the same window does not add to the counts of
    // the first.
    state.stepsRun = 0;
    state.filesChanged.clear();
    // Steps that handle many files, such as stamping and link repair, report through this
    // callback. It holds state by reference, so state must outlive it.
    state.step.fileDone = [&state](const platform::FileConverted& file) { NoteFile(state, file); };
    // Posting returns at once, and the first step runs when the window takes the message from its
    // queue. Between steps the window can thus handle other messages.
    win::PostMessage(window, CVM_CALENDAR, 0, 0);
}

void RunStep(ConverterState& state, win::HWND window, win::UINT message) {
    AdvanceProgress(state, false);
    // Counted before the work, so a step that fails is included in the summary.
    ++state.stepsRun;
    const std::string& dir = state.dataDir;
    bool goOn = false;
    switch (message) {
        case CVM_CALENDAR: {
            const std::string path = StepPath(state, kCalendar);
            StepResult code = ConvertFile(state, path, "calendar",
                                          [&] { return ConvertCalendar(dir, path, state.step); });
            // With CV_OPEN the file at fault is the one the conversion last named in the context,
            // which need not be the calendar file; other codes are reported under the calendar
            // file's name.
            std::string name(code == CV_OPEN ? std::string_view(state.step.messageFileName)
                                             : kStepFileNames[kCalendar]);
            goOn = GoesOn(state, window, code, name);
            break;
        }
        case CVM_REPORTS:
            goOn = RunFileStep(state, window, kReports, "reports", ConvertReports);
            break;
        case CVM_OBJECTS:
            goOn = RunFileStep(state, window, kObjects, "objects", ConvertObjects);
            break;
        case CVM_IMPORT:
            goOn = RunFileStep(state, window, kImport, "import", ConvertImport);
            break;
        case CVM_TRANSFER:
            goOn = RunFileStep(state, window, kTransfer, "transfer", ConvertTransfer);
            break;
        case CVM_STAMP: {
            StepResult code = StampDirectory(dir, state.step);
            goOn = GoesOn(state, window, code, std::string(state.step.messageFileName));
            break;
        }
        case CVM_LINKS: {
            StepResult code = RepairLinks(dir, StepPath(state, kLinks), state.step);
            goOn = GoesOn(state, window, code, kStepFileNames[kLinks]);
            // objects.pim is signed in the same message as link repair. If the repair stops the
            // chain, it keeps its old signature and no further step is posted.
            if (goOn) {
                // Data changes are done: objects.pim takes the 1.1 signature last.
                code = StampObjectsFile(dir, state.step);
                goOn = GoesOn(state, window, code, std::string(state.step.messageFileName));
            }
            break;
        }
        case CVM_TEXTCHECK: {
            StepResult code = CheckTextFiles(dir, state.step);
            // The last step posts nothing, hence the return in place of the break.
            // StampObjectsFile has run by now, so a stop here does not take the 1.1 signature
            // back.
            if (GoesOn(state, window, code, std::string(state.step.messageFileName))) {
                Complete(state, window);
            }
            return;
        }
        default:
            return;
    }
    if (goOn) {
        // The next step is the next message number, so a new step needs a number between its
        // neighbours and a case above.
        win::PostMessage(window, message + 1, 0, 0);
    }
}

}  // namespace vtlconv1
