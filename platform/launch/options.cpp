/*
 * Turns the command-line words into an Options value, or into one error text that names the option
 * at fault. ParseOptions first has FindRequest look for a help or version request, then walks the
 * words from left to right, finds each option in the kOptions table and calls that entry's apply
 * function, which checks the value and stores it. Parsing stops at the first error. Host
 * directories and diskette sources are checked here, because they exist before the machine does.
 * DOS paths are checked only for their form, since the drives they refer to are set up later, by
 * DriveConfig and PrepareMachine.
 */
#include "platform/launch/options.h"

#include <charconv>
#include <limits>
#include <string_view>
#include <system_error>

#include "platform/ascii/ascii_case.h"

namespace launch {

namespace {

// Accepts one letter with or without a colon and returns it in upper case, so "c", "C" and "c:"
// all give 'C' and the maps keyed by drive hold one spelling. An empty string or anything longer
// gives nullopt.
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

// A count of bytes; nullopt with what is wrong with it in `problem`.
std::optional<uint64_t> Bytes(std::string_view s, std::string& problem) {
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Overflow is let through here because from_chars still consumes all the digits in that case,
    // which leaves it to the check below. Text such as "12k" stops at the 'k' and is reported as
    // not a number, and so is an overlong number followed by a letter. A minus sign fails as well,
    // since the type is unsigned.
    if (s.empty() || end != s.data() + s.size() ||
        (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        problem = "BYTES must be a number";
        return std::nullopt;
    }
    if (ec == std::errc::result_out_of_range) {
        problem = "BYTES is too large (at most " +
                  std::to_string(std::numeric_limits<uint64_t>::max()) + ")";
        return std::nullopt;
    }
    return value;
}

// A DOS path with a drive letter: "C:\DIR", "C:/DIR" or "C:".
bool IsDosPath(std::string_view s) {
    if (s.size() < 2 || s[1] != ':' || !DriveLetter(s.substr(0, 1))) {
        return false;
    }
    // The unsigned type matters: with a signed char, bytes from 0x80 up would compare as negative,
    // and names with accented letters would be refused along with the control characters.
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
    // A path that exists but is not a directory leaves ec clear, which is why the reason below has
    // to be supplied by hand in that case.
    std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::is_directory(status)) {
        // The host's reason: no such file or directory, permission denied, not a directory.
        std::string reason =
            ec ? ec.message() : std::make_error_code(std::errc::not_a_directory).message();
        error = option + ": " + std::string(dir) + ": " + reason;
        return {};
    }
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) {
        error = option + ": " + std::string(dir) + " cannot be resolved";
        return {};
    }
    // Normalising works on the text alone: "/srv/./a/../b" becomes "/srv/b" without a look at the
    // disk, and symbolic links are not resolved.
    return absolute.lexically_normal();
}

// "--opt VALUE" as messages show it.
std::string Shown(std::string_view name, const std::string& value) {
    return std::string(name) + " " + value;
}

// --drive X=DIR, --floppy X=DIR[,DIR...], --free X=BYTES: the drive letter before the "=".
std::optional<char> DriveOf(std::string_view name, const std::string& value, std::string& rest,
                            std::string& error) {
    // Only the first "=" separates, so a host directory may contain one itself: "c=/srv/a=b" gives
    // drive 'C' and rest "/srv/a=b". The rest may be empty; judging it is left to the caller.
    std::size_t eq = value.find('=');
    std::optional<char> drive =
        eq == std::string::npos ? std::nullopt : DriveLetter(std::string_view(value).substr(0, eq));
    if (!drive) {
        error = Shown(name, value) + ": expected X=" + (name == "--free" ? "BYTES" : "DIR") +
                " with a drive letter X";
        return std::nullopt;
    }
    rest = value.substr(eq + 1);
    return drive;
}

// A drive letter may be given once, by --drive or --floppy.
bool DriveIsFree(const Options& options, std::string_view name, const std::string& value,
                 char drive, std::string& error) {
    // Both maps are checked, so the same letter cannot be a host directory and a diskette drive at
    // once, whichever option came first.
    if (options.drives.count(drive) || options.floppies.count(drive)) {
        error = Shown(name, value) + ": drive " + std::string(1, drive) + ": is given twice";
        return false;
    }
    return true;
}

// The drive is stored only after the letter, its uniqueness and the directory have all passed, so
// a refused option leaves the map as it was.
bool ApplyDrive(Options& options, std::string_view name, const std::string& value,
                std::string& error) {
    std::string rest;
    std::optional<char> drive = DriveOf(name, value, rest, error);
    if (!drive || !DriveIsFree(options, name, value, *drive, error)) {
        return false;
    }
    std::filesystem::path dir = HostDirectory(Shown(name, value), rest, error);
    if (dir.empty()) {
        return false;
    }
    options.drives[*drive] = dir;
    return true;
}

// Splits the value at commas and turns each part into one or more diskettes, in the order given.
// For "A=d1,d2" the rest is "d1,d2": the comma at 2 gives "d1", the next start is 3, and with no
// further comma the remainder "d2" is the last part. A comma therefore cannot be part of a
// source's name.
bool ApplyFloppy(Options& options, std::string_view name, const std::string& value,
                 std::string& error) {
    std::string rest;
    std::optional<char> drive = DriveOf(name, value, rest, error);
    if (!drive || !DriveIsFree(options, name, value, *drive, error)) {
        return false;
    }
    // Each source is a host directory or a file (a diskette image, a container image, an
    // archive of one or more): what it is decides, not its name. An archive of several images
    // stands for several diskettes, in natural name order.
    std::vector<std::filesystem::path> diskettes;
    // Runs parallel to diskettes: the same index is the same diskette in both, so whatever is
    // added to one must be added to the other.
    std::vector<dos::image::DisketteMedium> media;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = rest.find(',', start);
        std::string part =
            rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::error_code ec;
        // An empty part, as in "A=d1,,d2", is sent this way on purpose: HostDirectory refuses it
        // with "no directory given".
        if (part.empty() || std::filesystem::is_directory(part, ec)) {
            std::filesystem::path dir = HostDirectory(Shown(name, value), part, error);
            if (dir.empty()) {
                return false;
            }
            diskettes.push_back(dir);
            media.push_back({dos::image::DisketteMedium::Kind::Directory, dir, ""});
        } else {
            std::filesystem::path file = std::filesystem::absolute(part, ec).lexically_normal();
            std::string why;
            std::optional<std::vector<dos::image::DisketteMedium>> found =
                dos::image::ExpandDisketteSource(file, why);
            if (!found) {
                error = Shown(name, value) + ": " + part + ": " + why;
                return false;
            }
            for (dos::image::DisketteMedium& m : *found) {
                // The path has to be copied before the next line moves the medium away.
                diskettes.push_back(m.path);
                media.push_back(std::move(m));
            }
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // Both maps are written together and only once every source has been accepted; DriveConfig
    // later joins them by drive letter.
    options.floppies[*drive] = std::move(diskettes);
    options.floppyMedia[*drive] = std::move(media);
    return true;
}

// Whether the drive exists is not asked here, because its --drive or --floppy may come later on
// the command line; DriveConfig refuses a limit for a drive that is still missing then. Given
// twice for one drive, the last limit holds.
bool ApplyFree(Options& options, std::string_view name, const std::string& value,
               std::string& error) {
    std::string rest;
    std::optional<char> drive = DriveOf(name, value, rest, error);
    if (!drive) {
        return false;
    }
    std::string problem;
    std::optional<uint64_t> bytes = Bytes(rest, problem);
    if (!bytes) {
        error = Shown(name, value) + ": " + problem;
        return false;
    }
    options.freeLimit[*drive] = *bytes;
    return true;
}

// --cd, --windows, --temp: a DOS path with a drive letter.
bool DosPathInto(std::optional<std::string>& field, std::string_view name, const std::string& value,
                 std::string& error) {
    // Only the form is tested. Whether the drive and directory exist is found out in
    // PrepareMachine, once the file system is installed.
    if (!IsDosPath(value)) {
        error = Shown(name, value) + ": expected a DOS path with a drive letter";
        return false;
    }
    field = value;
    return true;
}

// Empty parts are skipped, so "C:\A;;D:\B;" gives two directories. The list is built aside and
// replaces any earlier --path as a whole, so repeating the option does not add to it.
bool ApplySearchPath(Options& options, std::string_view name, const std::string& value,
                     std::string& error) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t semi = value.find(';', start);
        std::string part =
            value.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        if (!part.empty()) {
            if (!IsDosPath(part)) {
                error = Shown(name, value) + ": " + part + " is not a DOS path with a drive letter";
                return false;
            }
            parts.push_back(part);
        }
        if (semi == std::string::npos) {
            break;
        }
        start = semi + 1;
    }
    options.searchPath = std::move(parts);
    return true;
}

// The name ends at the first "=", so "DIR=C:\A=B" sets DIR to "C:\A=B". The value may be empty but
// the name may not. Pairs are appended in order, and a repeated name is kept rather than replaced.
bool ApplyValue(Options& options, std::string_view name, const std::string& value,
                std::string& error) {
    const std::size_t equals = value.find('=');
    if (equals == std::string::npos || equals == 0) {
        error = Shown(name, value) + ": expected NAME=VALUE";
        return false;
    }
    options.values.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    return true;
}

bool ApplyModule(Options& options, std::string_view name, const std::string& value,
                 std::string& error) {
    if (value.empty() || value.find_first_of(" \t") != std::string::npos) {
        error = Shown(name, value) + ": expected a module name";
        return false;
    }
    // Names are stored in upper case, so the spelling on the command line does not matter;
    // repeated names are not filtered out.
    options.modules.push_back(Upper(value));
    return true;
}

bool ApplyMemory(Options& options, std::string_view name, const std::string& value,
                 std::string& error) {
    std::string problem;
    std::optional<uint64_t> bytes = Bytes(value, problem);
    if (!bytes) {
        error = Shown(name, value) + ": " + problem;
        return false;
    }
    // Kept as 64 bits here; PrepareMachine narrows it to size_t when it fills the kernel
    // configuration.
    options.memoryLimit = *bytes;
    return true;
}

// --answers, --transcript, --record: a file name.
bool FileInto(std::optional<std::string>& field, std::string_view name, const std::string& value,
              std::string& error) {
    // An empty name can arrive through "--log=" or an empty quoted word. The file is not opened
    // here, so a name that cannot be used is not noticed at this point.
    if (value.empty()) {
        error = std::string(name) + ": a file must be named";
        return false;
    }
    field = value;
    return true;
}

// The one table behind parsing, the search for --help and PlatformOptions. An empty second field
// means that the option takes no value, and both parsing passes rely on that. The third field is
// the description, and the last checks and stores the value, returning false with the error filled
// in. A new option needs an entry here to be recognised.
constexpr OptionSpec kOptions[] = {
    {"--drive", "X=DIR",
     "drive X: is host directory DIR (repeatable); by default C: is a per-user directory with "
     "WINDOWS and TEMP in it, and Z: the host's root",
     ApplyDrive},
    {"--floppy", "X=SRC[,SRC...]",
     "drive X: is a diskette drive; the SRCs are its diskettes in order, the first inserted at "
     "start: each a host directory, a diskette image (raw, ImageDisk, TeleDisk, CopyQM, or "
     "compressed), a block device, or a zip, 7z or tar archive of the diskette's files, of "
     "its image or of the images of the whole set",
     ApplyFloppy},
    {"--cd", "DOSPATH", "the working directory (default: the host's current directory in DOS form)",
     [](Options& o, std::string_view n, const std::string& v, std::string& e) {
         return DosPathInto(o.workingDirectory, n, v, e);
     }},
    {"--windows", "DOSPATH", "the Windows directory, where WIN.INI lives (default C:\\WINDOWS)",
     [](Options& o, std::string_view n, const std::string& v, std::string& e) {
         return DosPathInto(o.windowsDirectory, n, v, e);
     }},
    {"--path", "DOSPATH;...",
     "the search path of the file search by name (default: the Windows directory and its "
     "SYSTEM)",
     ApplySearchPath},
    {"--temp", "DOSPATH", "where temporary files are made (default C:\\TEMP)",
     [](Options& o, std::string_view n, const std::string& v, std::string& e) {
         return DosPathInto(o.tempDirectory, n, v, e);
     }},
    {"--runtime", "", "no MSDOS module: run-time Windows",
     [](Options& o, std::string_view, const std::string&, std::string&) {
         o.runtime = true;
         return true;
     }},
    {"--module", "NAME", "a module of that name counts as loaded (repeatable)", ApplyModule},
    {"--set", "NAME=VALUE",
     "answers what the program asks for by the name it gives it (vtlinstall: a directory by its "
     "WIN.INI key or its label, the prompt by its key; repeatable)",
     ApplyValue},
    {"--describe", "",
     "vtlinstall: print what the script on the first diskette asks for (directories, prompt, "
     "diskettes), with their names and defaults, and end",
     [](Options& o, std::string_view, const std::string&, std::string&) {
         o.describe = true;
         return true;
     }},
    {"--free", "X=BYTES", "drive X: has only BYTES free", ApplyFree},
    {"--memory", "BYTES", "the global heap holds at most BYTES", ApplyMemory},
    {"--batch", "",
     "no person at the machine: boxes and windows are answered by rules (on when standard "
     "input or output is not a terminal)",
     [](Options& o, std::string_view, const std::string&, std::string&) {
         o.batch = true;
         return true;
     }},
    {"--answers", "FILE", "the response file of a batch run",
     [](Options& o, std::string_view n, const std::string& v, std::string& e) {
         return FileInto(o.answers, n, v, e);
     }},
    {"--transcript", "FILE", "a JSON Lines record of what a batch run showed and answered",
     [](Options& o, std::string_view n, const std::string& v, std::string& e) {
         return FileInto(o.transcript, n, v, e);
     }},
    {"--record", "FILE",
     "at the terminal: write what the person did as a response file that --batch --answers "
     "FILE replays",
     [](Options& o, std::string_view n, const std::string& v, std::string& e) {
         return FileInto(o.record, n, v, e);
     }},
    {"--log", "FILE",
     "a plain-text log of the run: options, boxes and answers, files installed, WIN.INI "
     "changes, the outcome",
     [](Options& o, std::string_view n, const std::string& v, std::string& e) {
         return FileInto(o.log, n, v, e);
     }},
    {"--quiet", "", "a batch run writes only its last line, and only when it failed",
     [](Options& o, std::string_view, const std::string&, std::string&) {
         o.quiet = true;
         return true;
     }},
    {"--strict-answers", "", "a response file rule that never matched is an error (exit status 3)",
     [](Options& o, std::string_view, const std::string&, std::string&) {
         o.strictAnswers = true;
         return true;
     }},
    {"--dry-run", "",
     "change nothing: run on scratch copies of the drives, then print what the run would create, "
     "replace and delete and the WIN.INI lines it would change",
     [](Options& o, std::string_view, const std::string&, std::string&) {
         o.dryRun = true;
         return true;
     }},
    {"--unsafe-io", "",
     "write nothing through to the disk (files installed, WIN.INI, converted data): faster, but "
     "a crash or power loss soon after the run may lose or empty what it wrote",
     [](Options& o, std::string_view, const std::string&, std::string&) {
         o.unsafeIo = true;
         return true;
     }},
    {"--progress", "",
     "in a batch run: one line on standard error, when it is a terminal, shows the file being "
     "worked on and how far the work has come",
     [](Options& o, std::string_view, const std::string&, std::string&) {
         o.progress = true;
         return true;
     }},
};

// Names must match exactly: abbreviations and other letter cases are not found. The returned
// pointer refers to the static table and stays valid.
const OptionSpec* FindOption(std::string_view name) {
    for (const OptionSpec& spec : kOptions) {
        if (spec.name == name) {
            return &spec;
        }
    }
    return nullptr;
}

// A lone "-" counts as an ordinary argument, while "-5" counts as an option and is refused later
// as unknown.
bool IsOption(std::string_view arg) {
    return arg.size() > 1 && arg[0] == '-';
}

// -h, --help or --version before "--", skipping the values of options that take one.
void FindRequest(int argc, const char* const* argv, Options& options) {
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--") {
            return;
        }
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            return;
        }
        if (arg == "--version") {
            options.version = true;
            return;
        }
        // In "--log --help" the second word is the file name, not a request, so it is skipped.
        // "--log=FILE" matches no entry as a whole word, and rightly skips nothing, since its
        // value is in the same word. Unknown options are passed over silently here.
        const OptionSpec* spec = FindOption(arg);
        if (spec != nullptr && !spec->value.empty()) {
            ++i;
        }
    }
}

}  // namespace

// The span views the static table, so callers may keep it.
std::span<const OptionSpec> PlatformOptions() {
    return kOptions;
}

OptionsResult ParseOptions(int argc, const char* const* argv) {
    OptionsResult result;
    Options options;
    // This pass comes first so that a request for help is honoured even when other options are
    // wrong, as in "--bogus --help". In that case nothing else is parsed, and the options returned
    // carry only the request.
    FindRequest(argc, argv, options);
    if (options.help || options.version) {
        result.options = std::move(options);
        return result;
    }
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        if (arg == "--") {
            ++i;
            break;
        }
        // Ordinary arguments do not end the options: the two may be mixed, and the arguments keep
        // their order.
        if (!IsOption(arg)) {
            options.arguments.push_back(arg);
            continue;
        }
        // Cuts at the first "=" only: "--drive=C=/srv" gives the name "--drive" and the value
        // "C=/srv". Without "=", eq is npos and the name is the whole word.
        std::size_t eq = arg.find('=');
        std::string name = arg.substr(0, eq);
        const OptionSpec* spec = arg.rfind("--", 0) == 0 ? FindOption(name) : nullptr;
        if (spec == nullptr) {
            result.error = arg + ": unknown option (see --help)";
            return result;
        }
        std::string value;
        if (spec->value.empty()) {
            if (eq != std::string::npos) {
                result.error = name + ": takes no value";
                return result;
            }
        } else if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (i + 1 < argc && argv[i + 1] != nullptr) {
            // The next word is taken as the value whatever it looks like, even "--" or another
            // option's name. FindRequest skips by the same rule, and the two must stay in step or
            // they would disagree on which words are options.
            value = argv[++i];
        } else {
            result.error = name + ": a value must follow";
            return result;
        }
        if (!spec->apply(options, spec->name, value, result.error)) {
            return result;
        }
    }
    // After "--" the words are taken as they stand, dashes included. Without a "--", i has already
    // reached argc and this loop does nothing.
    for (; i < argc; ++i) {
        options.arguments.emplace_back(argv[i] ? argv[i] : "");
    }
    result.options = std::move(options);
    return result;
}

}  // namespace launch
