// Runs a program as a real process for end-to-end tests, without a terminal.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vt::testing {

struct ProgramResult {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// An environment variable to set, or to unset (no value).
using EnvironmentChange = std::pair<std::string, std::optional<std::string>>;

// Runs program with args in the directory cwd, standard input from /dev/null, the environment
// changed as given; its standard output and error are gathered through files in outputDir.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& cwd, const std::filesystem::path& outputDir,
                         const std::vector<EnvironmentChange>& environment = {});

}  // namespace vt::testing
