/*
 * Runs the conversion as a chain of window messages, one step for each. StartConversion posts the
 * first message, and RunStep performs the step, lets GoesOn report a negative code and posts the
 * following message if the chain may continue. The steps share ConverterState, which supplies the
 * directory and carries the current file name. Complete runs only after the text check, the last
 * step, and records the successful outcome.
 */
#include "vtlconv1/pipeline/conversion_steps.h"

#include <string>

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

// The values index kStepFileNames, so both must keep the same order; they don't give the order of
// the steps.
enum FileIndex {
    kObjects = 0,
    kCalendar = 1,
    kImport = 2,
    kTransfer = 3,
    kReports = 4,
    kLinks = 5
};

// Needs dataDir to end in a backslash, since the file name is appended directly.
std::string StepPath(const ConverterState& state, FileIndex file) {
    std::string path = state.dataDir + std::string(kStepFileNames[file]);
    if (path.size() > kStepPathSize - 1) {
        path.clear();  // never reached: directory tests refuse directories this long
    }
    return path;
}

// Reports a negative code; true when the chain goes on.
bool GoesOn(ConverterState& state, win::HWND window, StepResult code, std::string_view name) {
    // A negative code need not stop the chain: ReportStepResult decides, and 0 means go on. Codes
    // of 0 or more aren't reported.
    return code >= 0 || ReportStepResult(state, window, code, name) == 0;
}

// Restores the window for further use. The buttons are enabled before the focus moves, because a
// disabled control can't take keyboard focus.
void Complete(ConverterState& state, win::HWND window) {
    win::ShowCursor(false);
    win::SetCursor(state.savedCursor);
    win::EnableWindow(win::GetDlgItem(window, ID_CANCEL), true);
    win::EnableWindow(win::GetDlgItem(window, ID_CONVERT), true);
    LoadMessageArea(state.instance, window, IDS_COMPLETED);
    win::SetFocus(win::GetDlgItem(window, ID_CANCEL));
    state.outcome =
        platform::Outcome::Succeeded(MessageText(state.instance, IDS_COMPLETED, std::nullopt));
}

// A record-file step: its file, its conversion, and the next message.
bool RunFileStep(ConverterState& state, win::HWND window, FileIndex file,
                 StepResult (*convert)(std::string_view, std::string_view)) {
    StepResult code = convert(state.dataDir, StepPath(state, file));
    return GoesOn(state, window, code, kStepFileNames[file]);
}

}  // namespace

// A range test, which holds only while the step messages are numbered without gaps. CVM_INIT lies
// just below the range and is excluded.
bool IsStepMessage(win::UINT message) {
    return message >= CVM_CALENDAR && message <= CVM_TEXTCHECK;
}

void StartConversion(ConverterState& state, win::HWND window) {
    // A temporary file that a killed earlier run left is never needed (see the frame).
    RemoveStaleTemporaryFile(state.dataDir);
    // Posting instead of calling returns to the message loop, so the window can handle other
    // messages between steps.
    win::PostMessage(window, CVM_CALENDAR, 0, 0);
}

void RunStep(ConverterState& state, win::HWND window, win::UINT message) {
    AdvanceProgress(state, false);
    const std::string& dir = state.dataDir;
    bool goOn = false;
    switch (message) {
        case CVM_CALENDAR: {
            StepResult code = ConvertCalendar(dir, StepPath(state, kCalendar), state.step);
            // When a file can't be opened, the calendar step's own record of the current file is
            // named instead of calendar.vtl.
            std::string name(code == CV_OPEN ? std::string_view(state.step.messageFileName)
                                             : kStepFileNames[kCalendar]);
            goOn = GoesOn(state, window, code, name);
            break;
        }
        case CVM_REPORTS:
            goOn = RunFileStep(state, window, kReports, ConvertReports);
            break;
        case CVM_OBJECTS:
            goOn = RunFileStep(state, window, kObjects, ConvertObjects);
            break;
        case CVM_IMPORT:
            goOn = RunFileStep(state, window, kImport, ConvertImport);
            break;
        case CVM_TRANSFER:
            goOn = RunFileStep(state, window, kTransfer, ConvertTransfer);
            break;
        case CVM_STAMP: {
            StepResult code = StampDirectory(dir, state.step);
            // The name is passed as a copy, so it stays the same even if messageFileName changes
            // while the result is reported.
            goOn = GoesOn(state, window, code, std::string(state.step.messageFileName));
            break;
        }
        case CVM_LINKS: {
            StepResult code = RepairLinks(dir, StepPath(state, kLinks), state.step);
            goOn = GoesOn(state, window, code, kStepFileNames[kLinks]);
            // If link repair stops the chain, objects.pim keeps its 1.0 signature and the
            // directory can be converted again.
            if (goOn) {
                // Data changes are done: objects.pim takes the 1.1 signature last.
                code = StampObjectsFile(dir, state.step);
                goOn = GoesOn(state, window, code, std::string(state.step.messageFileName));
            }
            break;
        }
        case CVM_TEXTCHECK: {
            StepResult code = CheckTextFiles(dir, state.step);
            if (GoesOn(state, window, code, std::string(state.step.messageFileName))) {
                Complete(state, window);
            }
            // The last step returns here, because the number after CVM_TEXTCHECK belongs to no
            // step.
            return;
        }
        default:
            return;
    }
    if (goOn) {
        // The order of the chain is the numeric order of the CVM_ constants, so a new step must be
        // numbered at its place. Without this post the chain simply ends.
        win::PostMessage(window, message + 1, 0, 0);
    }
}

}  // namespace vtlconv1
