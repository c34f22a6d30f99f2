// The platform options that come before a program's own command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace launch {

struct Options {
    std::map<char, std::filesystem::path> drives;                 // --drive X=DIR
    std::map<char, std::vector<std::filesystem::path>> floppies;  // --floppy X=DIR[,DIR...]
    std::optional<std::string> workingDirectory;                  // --cd
    std::optional<std::string> windowsDirectory;                  // --windows
    std::optional<std::vector<std::string>> searchPath;           // --path
    std::optional<std::string> tempDirectory;                     // --temp
    bool runtime = false;                                         // --runtime
    std::vector<std::string> modules;                             // --module
    std::map<char, uint64_t> freeLimit;                           // --free X=BYTES
    std::optional<uint64_t> memoryLimit;                          // --memory
    bool batch = false;                                           // --batch
    std::optional<std::string> answers;                           // --answers
    std::optional<std::string> transcript;                        // --transcript
    std::optional<std::string> record;                            // --record
    bool progress = false;                                        // --progress
    bool help = false;                                            // --help
    bool quiet = false;                                           // --quiet
    bool strictAnswers = false;                                   // --strict-answers
    std::optional<std::string> log;                               // --log
    std::vector<std::string> arguments;                           // the program's own
};

struct OptionsResult {
    std::optional<Options> options;
    std::string error;  // one line naming the option, when options is empty
};

// Reads argv[1...]. Options end at "--" or at the first argument that does not begin with
// "--"; the rest is the program's own command line. Host directories must exist and are made
// absolute; DOS paths are checked for form here and against the drives when the machine is
// built.
OptionsResult ParseOptions(int argc, const char* const* argv);

// The --help text.
std::string HelpText(const std::string& programName);

}  // namespace launch
