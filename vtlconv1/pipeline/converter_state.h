// The converter's program-wide values, made by the entry point and kept for its run; the main
// window holds them as a property.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/kernel/run_outcome.h"
#include "platform/user/user.h"
#include "vtlconv1/formats/step_context.h"

namespace vtlconv1 {

// dataDir holds at most 128 typed characters, the appended backslash and the terminator.
inline constexpr std::size_t kDataDirSize = 130;
inline constexpr std::size_t kMaxTypedDirectory = 128;
// The progress line: at most 219 characters and the terminator.
inline constexpr std::size_t kProgressTextSize = 220;

inline constexpr std::array<std::string_view, 6> kStepFileNames = {
    "objects.pim", "calendar.vtl", "import.vtl", "transfer.vtl", "reports.pim", "links.pim",
};

struct ConverterState {
    std::string dataDir;              // at most kDataDirSize - 1 characters
    bool dirFromCommandLine = false;  // the command line was not empty (before trimming)
    bool commandLineTooLong = false;  // the command line named a directory too long to take
    win::HWND savedFocus = 0;
    win::HCURSOR savedCursor = 0;
    win::HWND mainWindow = 0;
    win::HINSTANCE instance = 0;
    std::string progressText;  // at most kProgressTextSize - 1 characters
    StepContext step;          // messageFileName and the progress tick of the running step
    // How the run ends: succeeded when the last conversion completed, failed when it stopped.
    platform::Outcome outcome;
    // The data directory's own lock, held from the start of its conversion: no other converter
    // works on it meanwhile, whoever runs it and through whichever drive.
    dos::DirectoryLock directoryLock;
};

// The property under which the main window holds the state.
inline constexpr std::string_view kStateProperty = "ConverterState";

// The state the main window holds; nullptr for another window, and outside the run (a window
// may still get messages after the entry point has returned).
ConverterState* StateOf(win::HWND window);
// Gives the main window the state from its first message on (for CreateDialog).
win::WindowProp StateProperty(ConverterState& state);

}  // namespace vtlconv1
