// The --help text and the manual page of a program that runs under the platform: the
// program's own part (what it does, its arguments, examples) with the platform's options, the
// terminal interface, the exit statuses and the per-user files around it.
#pragma once

#include <string>
#include <string_view>

#include "platform/usage/usage_page.h"

namespace launch {

// own: the program's summary, the synopsis of its own arguments ("[--] [/HD]") and its
// sections; a section titled "Examples" and any after it come after the platform's options.
usage::Page HelpPage(const usage::Page& own, std::string_view name);

// The help of a program that says nothing of its own (the probe of the tests).
std::string HelpText(const std::string& programName);

}  // namespace launch
