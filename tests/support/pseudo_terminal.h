// Runs a program with standard input, output and error on a pseudo-terminal of its own and
// gathers all it wrote there.
#pragma once

#include <string>
#include <vector>

namespace vt::testing {

struct TerminalRun {
    int status = -1;     // the exit status; -1 when it did not exit normally
    std::string output;  // all it wrote, as the terminal got it
};

TerminalRun RunOnPseudoTerminal(const std::vector<std::string>& argv);

}  // namespace vt::testing
