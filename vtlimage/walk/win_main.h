// The image converter's entry point.
#pragma once

#include <string_view>

#include "platform/user/user.h"

namespace vtlimage {

// Starts the program, runs its window until it closes and returns the exit code.
int WinMain(win::HINSTANCE instance, win::HINSTANCE previous, std::string_view commandLine,
            int show);

}  // namespace vtlimage
