// The platform options that come before a program's own command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/image/diskette_source.h"

namespace launch {

struct Options {
    std::map<char, std::filesystem::path> drives;                 // --drive X=DIR
    std::map<char, std::vector<std::filesystem::path>> floppies;  // --floppy X=SRC[,SRC...]
    // What each diskette of floppies is (a host directory, an image, an archive member).
    std::map<char, std::vector<dos::image::DisketteMedium>> floppyMedia;
    std::optional<std::string> workingDirectory;              // --cd
    std::optional<std::string> windowsDirectory;              // --windows
    std::optional<std::vector<std::string>> searchPath;       // --path
    std::optional<std::string> tempDirectory;                 // --temp
    bool runtime = false;                                     // --runtime
    std::vector<std::string> modules;                         // --module
    std::map<char, uint64_t> freeLimit;                       // --free X=BYTES
    std::optional<uint64_t> memoryLimit;                      // --memory
    bool batch = false;                                       // --batch
    std::optional<std::string> answers;                       // --answers
    std::optional<std::string> transcript;                    // --transcript
    std::optional<std::string> record;                        // --record
    bool progress = false;                                    // --progress
    bool quiet = false;                                       // --quiet
    bool strictAnswers = false;                               // --strict-answers
    std::optional<std::string> log;                           // --log
    bool dryRun = false;                                      // --dry-run
    bool unsafeIo = false;                                    // --unsafe-io
    std::vector<std::pair<std::string, std::string>> values;  // --set NAME=VALUE, in order
    bool describe = false;                                    // --describe
    bool help = false;                                        // -h, --help
    bool version = false;                                     // --version
    std::vector<std::string> arguments;                       // the program's own
};

struct OptionsResult {
    std::optional<Options> options;
    std::string error;  // one line naming the option, when options is empty
};

// One platform option: its name, the form of its value, its line of --help, and what it does
// to the options. Adding an option is adding one of these to the table in options.cpp.
struct OptionSpec {
    std::string_view name;   // "--drive"
    std::string_view value;  // "X=DIR"; empty for an option that takes no value
    std::string_view help;   // what it means, for --help and the manual page
    // Stores the value in options; false with error filled (one line naming the option).
    bool (*apply)(Options& options, std::string_view name, const std::string& value,
                  std::string& error);
};

// Every platform option, in the order --help lists them (-h, --help and --version aside).
std::span<const OptionSpec> PlatformOptions();

// Reads argv[1...]. First, -h, --help and --version are looked for (before "--"): the first
// of them found is the whole request, whatever else is given. Otherwise every argument before
// "--" that begins with "-" (a lone "-" aside) is a platform option, written "--opt value" or
// "--opt=value"; an unknown one is an error. The other arguments, and all after "--", are the
// program's own command line, in order. Host directories must exist and are made absolute; DOS
// paths are checked for form here and against the drives when the machine is built.
OptionsResult ParseOptions(int argc, const char* const* argv);

}  // namespace launch
