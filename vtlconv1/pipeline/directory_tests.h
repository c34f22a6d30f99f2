// The tests that decide whether dataDir names a data directory still in the 1.0 format.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/user/user.h"
#include "vtlconv1/pipeline/converter_state.h"

namespace vtlconv1 {

using DirResult = int16_t;
inline constexpr DirResult DIR_OK = 1;          // a 1.0 data directory
inline constexpr DirResult DIR_EMPTY = 0;       // nothing entered
inline constexpr DirResult DIR_MISSING = -1;    // the directory does not exist
inline constexpr DirResult DIR_CONVERTED = -2;  // objects.pim does not carry the 1.0 signature
inline constexpr DirResult DIR_INVALID = -3;    // objects.pim cannot be opened read-write
inline constexpr DirResult DIR_TOO_LONG = -4;   // the directory name does not fit the paths

// Copies the command line into dataDir and trims it. A command line that does not fit dataDir
// is refused: dataDir stays empty and commandLineTooLong is set.
void TakeCommandLine(ConverterState& state, std::string_view commandLine);
// The start-up test: dataDir (from the command line) or WIN.INI's setting.
DirResult ReadDirectorySetting(ConverterState& state);
// The test of what the user typed into the edit field of window.
DirResult ValidateEnteredDirectory(ConverterState& state, win::HWND window);
// Decides from objects.pim whether dataDir needs converting; ends dataDir with a backslash.
DirResult CheckDataDirectory(ConverterState& state);
// The message of a failed test, if any.
void ShowDirectoryMessage(win::HINSTANCE instance, win::HWND owner, DirResult result);

}  // namespace vtlconv1
