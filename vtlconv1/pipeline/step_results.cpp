/*
 * Turns the result code of a conversion step into a message and a decision. ReportStepResult looks
 * the code up in a fixed table, shows the row's message with or without the file name, and returns
 * 1 to stop the chain or 0 to go on. A stop also records a failed outcome in the state.
 */
#include "vtlconv1/pipeline/step_results.h"

#include <array>

#include "vtlconv1/pipeline/messages.h"
#include "vtlconv1/resources/resource_ids.h"

namespace vtlconv1 {

namespace {

// A row with namesFile set needs a "%s" in its string, and a string with "%s" needs namesFile, or
// the user would see the bare marker.
constexpr std::array<StepOutcome, 13> kOutcomes = {{
    {CV_SKIPPED, 0, false, true},
    {CV_TEMP_OPEN, IDS_TEMP_OPEN, false, false},
    {CV_ALREADY, IDS_ALREADY, true, true},
    {CV_READ, IDS_READ, true, false},
    {CV_TEMP_WRITE, IDS_TEMP_WRITE, false, false},
    {CV_SWAP, IDS_SWAP, true, false},
    {CV_HEADER, IDS_HEADER, false, false},
    {CV_NOT_DATA, IDS_NOT_DATA, false, true},
    {CV_MISSING, IDS_MISSING, false, false},
    {CV_WRITE, IDS_WRITE, true, false},
    {CV_DATA_PROBLEM, IDS_DATA_PROBLEM, false, false},
    {CV_NO_MEMORY, IDS_NO_MEMORY, false, false},
    {CV_OPEN, IDS_OPEN, true, false},
}};

}  // namespace

std::optional<StepOutcome> FindStepOutcome(StepResult code) {
    for (const StepOutcome& outcome : kOutcomes) {
        if (outcome.code == code) {
            return outcome;
        }
    }
    return std::nullopt;
}

int ReportStepResult(ConverterState& state, win::HWND window, StepResult code,
                     std::string_view name) {
    // The arrow shows while a box is up.
    win::ShowCursor(false);
    // OnConvert raised the cursor count by one and the call above lowers it again. A stop leaves
    // it so; going on raises it once more at the end.
    win::SetCursor(state.savedCursor);
    std::optional<StepOutcome> outcome = FindStepOutcome(code);
    if (outcome && outcome->message != 0) {
        if (outcome->namesFile) {
            ShowFileMessage(state.instance, window, outcome->message, name);
        } else {
            ShowMessage(state.instance, window, outcome->message);
        }
    }
    // An unknown code stops the chain too, with no box and an empty failure text.
    if (!outcome || !outcome->goesOn) {
        win::SetCursor(state.savedCursor);
        win::EnableWindow(win::GetDlgItem(window, ID_CANCEL), true);
        state.outcome = platform::Outcome::Failed(
            outcome && outcome->message != 0
                ? MessageText(
                      state.instance, outcome->message,
                      outcome->namesFile ? std::optional<std::string_view>(name) : std::nullopt)
                : std::string());
        return 1;
    }
    state.savedCursor = win::SetCursor(win::LoadCursor(0, win::IDC_WAIT));
    win::ShowCursor(true);
    return 0;
}

}  // namespace vtlconv1
