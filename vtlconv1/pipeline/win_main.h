// The converter's entry point.
#pragma once

#include <string_view>

#include "platform/kernel/run_outcome.h"
#include "platform/user/user.h"
#include "vtlconv1/pipeline/converter_state.h"

namespace vtlconv1 {

// The name under which the first instance publishes its main window for a later one.
inline constexpr std::string_view kMainWindowVariable = "mainWindow";

int WinMain(win::HINSTANCE instance, win::HINSTANCE previous, std::string_view commandLine,
            int show);
// The entry point on a state the caller made (its outcome says how the run ended).
int RunConverter(ConverterState& state, win::HINSTANCE instance, win::HINSTANCE previous,
                 std::string_view commandLine);
// The run of the converter for the launcher: the entry point, returning how the run ended.
platform::Outcome Run(win::HINSTANCE instance, win::HINSTANCE previous,
                      std::string_view commandLine, int show);

}  // namespace vtlconv1
