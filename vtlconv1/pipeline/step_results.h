// How each step result becomes a message and a decision to go on or stop.
#pragma once

#include <optional>
#include <string_view>

#include "platform/user/user.h"
#include "vtlconv1/formats/result_codes.h"
#include "vtlconv1/pipeline/converter_state.h"

namespace vtlconv1 {

struct StepOutcome {
    StepResult code;
    win::UINT message;  // 0: no message
    bool namesFile;     // the message's "%s" names the step's file
    bool goesOn;        // the chain continues
};

// The outcome of a negative result code; nullopt for a code not in the table (no message, stop).
std::optional<StepOutcome> FindStepOutcome(StepResult code);

// Shows the result's message (owned by window) and returns non-zero when the chain must stop.
int ReportStepResult(ConverterState& state, win::HWND window, StepResult code,
                     std::string_view name);

}  // namespace vtlconv1
