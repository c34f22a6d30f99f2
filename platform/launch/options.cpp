#include "platform/launch/options.h"

#include <charconv>
#include <string_view>
#include <system_error>

#include "platform/ascii/ascii_case.h"

namespace launch {

namespace {

std::optional<char> DriveLetter(std::string_view s) {
    if (s.size() == 2 && s[1] == ':') {
        s = s.substr(0, 1);
    }
    if (s.size() != 1) {
        return std::nullopt;
    }
    char c = s[0];
    if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 32);
    }
    if (c < 'A' || c > 'Z') {
        return std::nullopt;
    }
    return c;
}

std::optional<uint64_t> Bytes(std::string_view s) {
    uint64_t value = 0;
    if (s.empty()) {
        return std::nullopt;
    }
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return value;
}

// A DOS path with a drive letter: "C:\DIR", "C:/DIR" or "C:".
bool IsDosPath(std::string_view s) {
    if (s.size() < 2 || s[1] != ':' || !DriveLetter(s.substr(0, 1))) {
        return false;
    }
    for (unsigned char c : s) {
        if (c < 0x20) {
            return false;
        }
    }
    return true;
}

using ascii::Upper;

// An existing host directory, made absolute; empty on failure (error filled).
std::filesystem::path HostDirectory(const std::string& option, std::string_view dir,
                                    std::string& error) {
    std::error_code ec;
    if (dir.empty()) {
        error = option + ": no directory given";
        return {};
    }
    std::filesystem::path path(dir);
    if (!std::filesystem::is_directory(path, ec)) {
        error = option + ": " + std::string(dir) + " is not a directory";
        return {};
    }
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) {
        error = option + ": " + std::string(dir) + " cannot be resolved";
        return {};
    }
    return absolute.lexically_normal();
}

}  // namespace

OptionsResult ParseOptions(int argc, const char* const* argv) {
    OptionsResult result;
    Options options;
    std::string error;
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg.rfind("--", 0) != 0) {
            break;
        }
        // Options without a value.
        if (arg == "--runtime") {
            options.runtime = true;
            continue;
        }
        if (arg == "--batch") {
            options.batch = true;
            continue;
        }
        if (arg == "--help") {
            options.help = true;
            continue;
        }
        if (arg == "--quiet") {
            options.quiet = true;
            continue;
        }
        if (arg == "--strict-answers") {
            options.strictAnswers = true;
            continue;
        }
        if (arg == "--log") {
            if (i + 1 >= argc || argv[i + 1] == nullptr || *argv[i + 1] == '\0') {
                return fail("--log: a file must be named");
            }
            options.log = argv[++i];
            continue;
        }
        static constexpr std::string_view kWithValue[] = {
            "--drive",  "--floppy", "--cd",     "--windows", "--path",       "--temp",
            "--module", "--free",   "--memory", "--answers", "--transcript", "--record"};
        bool known = false;
        for (std::string_view name : kWithValue) {
            known = known || arg == name;
        }
        if (!known) {
            return fail(arg + ": unknown option (see --help)");
        }
        if (i + 1 >= argc || argv[i + 1] == nullptr) {
            return fail(arg + ": a value must follow");
        }
        std::string value = argv[++i];

        if (arg == "--drive" || arg == "--floppy" || arg == "--free") {
            std::size_t eq = value.find('=');
            std::optional<char> drive =
                eq == std::string::npos ? std::nullopt : DriveLetter(value.substr(0, eq));
            if (!drive) {
                return fail(arg + " " + value + ": expected X=" +
                            (arg == "--free" ? "BYTES" : "DIR") + " with a drive letter X");
            }
            std::string rest = value.substr(eq + 1);
            std::string shown = arg + " " + value;
            if (arg == "--free") {
                std::optional<uint64_t> bytes = Bytes(rest);
                if (!bytes) {
                    return fail(shown + ": BYTES must be a number");
                }
                options.freeLimit[*drive] = *bytes;
                continue;
            }
            if (options.drives.count(*drive) || options.floppies.count(*drive)) {
                return fail(shown + ": drive " + std::string(1, *drive) + ": is given twice");
            }
            if (arg == "--drive") {
                std::filesystem::path dir = HostDirectory(shown, rest, error);
                if (dir.empty()) {
                    return fail(error);
                }
                options.drives[*drive] = dir;
                continue;
            }
            std::vector<std::filesystem::path> diskettes;
            std::size_t start = 0;
            for (;;) {
                std::size_t comma = rest.find(',', start);
                std::string part = rest.substr(
                    start, comma == std::string::npos ? std::string::npos : comma - start);
                std::filesystem::path dir = HostDirectory(shown, part, error);
                if (dir.empty()) {
                    return fail(error);
                }
                diskettes.push_back(dir);
                if (comma == std::string::npos) {
                    break;
                }
                start = comma + 1;
            }
            options.floppies[*drive] = std::move(diskettes);
            continue;
        }
        if (arg == "--cd" || arg == "--windows" || arg == "--temp") {
            if (!IsDosPath(value)) {
                return fail(arg + " " + value + ": expected a DOS path with a drive letter");
            }
            (arg == "--cd"        ? options.workingDirectory
             : arg == "--windows" ? options.windowsDirectory
                                  : options.tempDirectory) = value;
            continue;
        }
        if (arg == "--path") {
            std::vector<std::string> parts;
            std::size_t start = 0;
            for (;;) {
                std::size_t semi = value.find(';', start);
                std::string part = value.substr(
                    start, semi == std::string::npos ? std::string::npos : semi - start);
                if (!part.empty()) {
                    if (!IsDosPath(part)) {
                        return fail("--path " + value + ": " + part +
                                    " is not a DOS path with a drive letter");
                    }
                    parts.push_back(part);
                }
                if (semi == std::string::npos) {
                    break;
                }
                start = semi + 1;
            }
            options.searchPath = std::move(parts);
            continue;
        }
        if (arg == "--module") {
            if (value.empty() || value.find_first_of(" \t") != std::string::npos) {
                return fail("--module " + value + ": expected a module name");
            }
            options.modules.push_back(Upper(value));
            continue;
        }
        if (arg == "--memory") {
            std::optional<uint64_t> bytes = Bytes(value);
            if (!bytes) {
                return fail("--memory " + value + ": BYTES must be a number");
            }
            options.memoryLimit = *bytes;
            continue;
        }
        if (arg == "--answers" || arg == "--transcript" || arg == "--record") {
            if (value.empty()) {
                return fail(arg + ": a file must be named");
            }
            (arg == "--answers"      ? options.answers
             : arg == "--transcript" ? options.transcript
                                     : options.record) = value;
            continue;
        }
    }
    for (; i < argc; ++i) {
        options.arguments.emplace_back(argv[i] ? argv[i] : "");
    }
    result.options = std::move(options);
    return result;
}

std::string HelpText(const std::string& programName) {
    return "usage: " + programName +
           " [PLATFORM OPTIONS] [--] [PROGRAM ARGUMENTS]\n"
           "\n"
           "Platform options (they come first; \"--\" ends them):\n"
           "  --drive X=DIR          drive X: is host directory DIR (repeatable); default C: a\n"
           "                         per-user directory with WINDOWS and TEMP in it, Z: the\n"
           "                         host root\n"
           "  --floppy X=DIR[,DIR...] drive X: is a diskette drive; the DIRs are its diskettes\n"
           "                         in order, the first inserted at start\n"
           "  --cd DOSPATH           the working directory (default: the host's current\n"
           "                         directory in DOS form)\n"
           "  --windows DOSPATH      the Windows directory, where WIN.INI lives (C:\\WINDOWS)\n"
           "  --path DOSPATH;...     the search path of the file search by name (default: the\n"
           "                         Windows directory and its SYSTEM)\n"
           "  --temp DOSPATH         where temporary files are made (C:\\TEMP)\n"
           "  --runtime              no MSDOS module: run-time Windows\n"
           "  --module NAME          a module of that name counts as loaded (repeatable)\n"
           "  --free X=BYTES         drive X: has only BYTES free\n"
           "  --memory BYTES         the global heap holds at most BYTES\n"
           "  --batch                no person at the machine: boxes and windows are answered\n"
           "                         by rules (on when standard input or output is not a\n"
           "                         terminal)\n"
           "  --answers FILE         the response file of a batch run\n"
           "  --transcript FILE      a JSON Lines record of what a batch run showed and\n"
           "                         answered\n"
           "  --record FILE          at the terminal: write what the person did as a response\n"
           "                         file that --batch --answers FILE replays\n"
           "  --log FILE             a plain-text log of the run: options, boxes and answers,\n"
           "                         files installed, WIN.INI changes, the outcome\n"
           "  --quiet                a batch run writes only its last line, and only when\n"
           "                         it failed\n"
           "  --strict-answers       a response file rule that never matched is an error\n"
           "                         (exit status 3)\n"
           "  --help                 this text\n"
           "\n"
           "When standard input and output are terminals and --batch is not given, the\n"
           "program runs in the terminal: Tab and Shift+Tab move between controls, Enter\n"
           "presses the default button, Escape cancels, Alt+letter presses a shortcut, F10\n"
           "(or Alt+Space) opens the system menu, F2 changes diskettes, Ctrl+C ends the\n"
           "program.\n"
           "\n"
           "A batch run writes a line to standard error for every box and the answer given,\n"
           "and a last line with the outcome: the drives it installed on, or what ended it.\n"
           "\n"
           "Exit status: 0 the program's job succeeded, 1 it ended otherwise, 2 bad platform\n"
           "options or response file, 3 the batch run gave up on a box or window that kept\n"
           "coming back, or a response file rule could not be carried out.\n";
}

}  // namespace launch
