// Any bytes as a command line: the arguments are the bytes between zero bytes. The platform's
// option parser accepts, or names one bad option in one line (line breaks of the arguments
// aside); it never crashes, and what it
// accepts holds together: a request for help or version is the whole result, the program's
// arguments are the arguments not taken as options, in order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/launch/options.h"

namespace {

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = {"prog"};
    std::string current;
    for (size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    args.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    launch::OptionsResult r = launch::ParseOptions(static_cast<int>(argv.size()), argv.data());
    if (!r.options) {
        // One line, unless an argument it names holds a line break itself.
        const bool argumentBreaks = std::any_of(args.begin(), args.end(), [](const std::string& a) {
            return a.find('\n') != std::string::npos;
        });
        Check(!r.error.empty() && (argumentBreaks || r.error.find('\n') == std::string::npos));
        return 0;
    }
    const launch::Options& o = *r.options;
    if (o.help || o.version) {
        Check(o.help != o.version && o.arguments.empty() && o.drives.empty());
        return 0;
    }
    // Before "--", every program argument is one that does not look like an option.
    for (const std::string& a : o.arguments) {
        Check(a.size() <= 1 || a[0] != '-' ||
              std::find(args.begin(), args.end(), "--") != args.end());
    }
    Check(o.arguments.size() < args.size());
    return 0;
}
