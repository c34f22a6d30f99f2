// The image converter's entry point.
#pragma once

#include <string_view>

#include "platform/kernel/run_outcome.h"
#include "platform/user/user.h"
#include "vtlimage/walk/image_state.h"

namespace vtlimage {

// Starts the program, runs its window until it closes and returns the exit code.
int WinMain(win::HINSTANCE instance, win::HINSTANCE previous, std::string_view commandLine,
            int show);
// The entry point on a state the caller made (its outcome says how the run ended).
int RunImageConverter(ImageConverterState& state, win::HINSTANCE instance, win::HINSTANCE previous,
                      std::string_view commandLine, int show);
// The run of the program for the launcher: the entry point, returning how the run ended.
platform::Outcome Run(win::HINSTANCE instance, win::HINSTANCE previous,
                      std::string_view commandLine, int show);

}  // namespace vtlimage
