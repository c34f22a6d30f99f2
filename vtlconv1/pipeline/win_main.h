// The converter's entry point.
#pragma once

#include <string_view>

#include "platform/user/user.h"

namespace vtlconv1 {

// The name under which the first instance publishes its main window for a later one.
inline constexpr std::string_view kMainWindowVariable = "mainWindow";

int WinMain(win::HINSTANCE instance, win::HINSTANCE previous, std::string_view commandLine,
            int show);

}  // namespace vtlconv1
