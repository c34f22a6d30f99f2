// The image converter's program-wide values, in one structure the entry point creates for its
// run; the main window holds it as a property.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// The property under which the main window holds the state.
inline constexpr std::string_view kStateProperty = "ImageConverterState";

// The state the main window holds; nullptr for another window, and once the run has ended.
ImageConverterState* StateOf(win::HWND window);
// Gives the main window the state from its first message on (for CreateDialog).
win::WindowProp StateProperty(ImageConverterState& state);

// The name under which the first instance publishes its main window for later instances.
inline constexpr char kMainWindowVariable[] = "mainWindow";

}  // namespace vtlimage
