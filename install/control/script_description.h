// What a script asks for, as text for a person who writes a command line or an answers file
// (vtlinstall --describe): the product, its directories, the prompt, the optional directories
// and the diskettes, each with the name --set takes and its default.
#pragma once

#include <string>

#include "install/script/script_state.h"
#include "platform/kernel/run_outcome.h"
#include "platform/user/user.h"

namespace install {

// The description of a script that has been read.
std::string DescribeScript(ScriptState& s);

// Reads install.inf from the working directory and describes it into text; a script that
// cannot be read is reported as in a run (its box) and the outcome is Failed.
platform::Outcome Describe(win::HINSTANCE instance, std::string& text);

}  // namespace install
