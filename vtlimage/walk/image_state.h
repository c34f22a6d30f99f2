// The image converter's program-wide values, in one structure the entry point creates.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kernel/run_outcome.h"
#include "platform/user/user.h"

namespace vtlimage {

struct ImageConverterState {
    win::HWND mainWindow = 0;
    win::HINSTANCE instance = 0;
    uint8_t windowsMajor = 0;    // the low byte of the Windows version
    std::string commandLine;     // as the program was given it
    win::HWND focusControl = 0;  // the control that had the focus at the last deactivation
    // How the run ends: succeeded when the last walk completed, failed when it did not.
    platform::Outcome outcome;
};

// The state of the running program; the entry point (or a test) installs it.
ImageConverterState& State();
void SetState(ImageConverterState* state);

// The name under which the first instance publishes its main window for later instances.
inline constexpr char kMainWindowVariable[] = "mainWindow";

}  // namespace vtlimage
