#include "platform/launch/machine_setup.h"

#include "platform/machine/machine.h"

#include <cstdlib>
#include <system_error>
#include <vector>

namespace launch {

namespace {

// Two characters are enough, so "C:" and "c:file" both count. CommandLine leaves such an argument
// as typed and does not look it up on the host.
bool HasDriveLetter(std::string_view s) {
    return s.size() >= 2 && s[1] == ':' &&
           ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

// Drives count from 1: 'c' is folded to 'C' and gives 3. The argument must already be a letter,
// since nothing here checks it.
int DriveNumber(char letter) {
    if (letter >= 'a' && letter <= 'z') {
        letter = static_cast<char>(letter - 32);
    }
    return letter - 'A' + 1;
}

// Makes the working directory path (full DOS form) current: its drive becomes the default.
bool SelectDirectory(const std::string& path) {
    // Remembered because the drive changes before the directory does. If the directory then turns
    // out not to exist, the old default drive is restored, so a failed try in PrepareMachine's
    // upward search leaves the default drive as it was.
    int previous = dos::GetDrive();
    if (!dos::SetDrive(DriveNumber(path[0]))) {
        return false;
    }
    if (!dos::ChangeDirectory(path)) {
        dos::SetDrive(previous);
        return false;
    }
    return true;
}

// The parent of a full DOS path ("C:\A\B" -> "C:\A", "C:\A" -> "C:\"); nullopt at the root.
std::optional<std::string> Parent(const std::string& path) {
    // Three characters are a root such as "C:\", which has nothing above it. This ends both the
    // recursion in MakeDirectories and the upward search in PrepareMachine.
    if (path.size() <= 3) {
        return std::nullopt;
    }
    std::size_t slash = path.rfind('\\');
    if (slash == std::string::npos || slash < 2) {
        return std::nullopt;
    }
    // A backslash at index 2 belongs to the root and is kept: "C:\A" gives "C:\", not "C:". In
    // "C:\A\B" the last one is at index 4 and is dropped, giving "C:\A".
    return slash == 2 ? path.substr(0, 3) : path.substr(0, slash);
}

// Full DOS form without a trailing backslash (except at a root).
std::optional<std::string> Directory(std::string_view path) {
    std::optional<std::string> full = dos::FullPath(path);
    if (!full) {
        return std::nullopt;
    }
    // Without this, Parent("C:\A\") would return "C:\A", the same directory again. The length test
    // keeps the backslash of "C:\".
    while (full->size() > 3 && full->back() == '\\') {
        full->pop_back();
    }
    return full;
}

// Makes a directory and the directories above it when missing. On failure, `failed` is the
// directory that could not be made and `reason` why, in the host's words.
bool MakeDirectories(const std::string& path, std::string& failed, std::string& reason) {
    if (dos::IsDirectory(path)) {
        return true;
    }
    std::optional<std::string> parent = Parent(path);
    if (parent && !MakeDirectories(*parent, failed, reason)) {
        return false;
    }
    if (dos::MakeDirectory(path)) {
        return true;
    }
    reason = dos::LastErrorText();
    const bool taken = dos::LastError() == dos::Error::Exists;
    if (dos::IsDirectory(path)) {
        return true;  // made meanwhile by another run
    }
    // A name taken by a link out of the drive is no file that exists there: say what it is.
    const char drive = path.empty() ? 'C' : path[0];
    if (taken && !dos::MemoryDriveId(drive) && !dos::HostPath(path)) {
        reason = std::string("it is a link that leads out of drive ") + drive + ":";
    }
    failed = path;
    return false;
}

// The Windows or temporary directory: the option's value, or the default, made when missing.
// A directory the program needs (`required`) that cannot be made is an error naming the
// option that was given (or saying that the default failed), the directory that could not be
// made, the host's reason and the option that moves it; one the program does not need is
// taken as it is.
bool DirectoryOption(const std::optional<std::string>& given, const char* option, const char* what,
                     const char* fallback, bool required, std::string& out, std::string& error) {
    std::string value = given ? *given : fallback;
    std::string shown = given ? std::string(option) + " " + value
                              : std::string("the default ") + what + " " + value;
    std::string hint = given ? std::string(" (") + option + " DOSPATH puts it elsewhere)"
                             : std::string(" (give ") + option + " DOSPATH)";
    std::optional<std::string> dir = Directory(value);
    // A bad path or an absent drive is an error even when the directory is not required;
    // `required` matters just for the making below.
    if (!dir || !dos::DriveExists(DriveNumber((*dir)[0]))) {
        error = shown + ": no such drive or not a valid DOS path" + hint;
        return false;
    }
    std::string failed, reason;
    // The making comes first in the condition so that it is tried for optional directories too;
    // `required` then decides whether a failure counts.
    if (!MakeDirectories(*dir, failed, reason) && required) {
        // Names the directory only where the message does not already show it: a failure further
        // up adds that path, a given option adds "the directory", and the default, already
        // described in `shown`, adds nothing.
        std::string which = failed == *dir ? (given ? ": the directory" : "") : ": " + failed;
        error = shown + which + " cannot be made: " + reason + hint;
        return false;
    }
    out = *dir;
    return true;
}

}  // namespace

std::optional<std::filesystem::path> DefaultDriveC(std::string& error) {
    std::filesystem::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME is passed over in favour of HOME, as it would make drive C: depend
    // on where the program was started.
    if (xdg != nullptr && *xdg != '\0' && std::filesystem::path(xdg).is_absolute()) {
        base = xdg;
    } else if (home != nullptr && *home != '\0') {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        error = "no default drive C: (HOME is not set; give --drive C=DIR)";
        return std::nullopt;
    }
    std::filesystem::path c = base / "vantrel-tools" / "C";
    for (const char* sub : {"WINDOWS", "TEMP"}) {
        std::error_code ec;
        std::filesystem::create_directories(c / sub, ec);
        // Confirms that a directory is really there after the call. The second test of `ec` keeps
        // an error raised by is_directory itself from being replaced by "not a directory".
        if (!ec && !std::filesystem::is_directory(c / sub, ec) && !ec) {
            ec = std::make_error_code(std::errc::not_a_directory);
        }
        if (ec) {
            error = "the default drive C: " + c.string() + " cannot be made: " + ec.message() +
                    " (give --drive C=DIR)";
            return std::nullopt;
        }
    }
    return c;
}

std::optional<dos::Config> DriveConfig(const Options& options, std::string& error) {
    dos::Config config;
    config.drives = options.drives;
    for (const auto& [letter, diskettes] : options.floppies) {
        config.floppies[letter].diskettes = diskettes;
        if (auto media = options.floppyMedia.find(letter); media != options.floppyMedia.end()) {
            config.floppies[letter].media = media->second;
        }
    }
    if (!config.drives.count('C') && !config.floppies.count('C')) {
        std::optional<std::filesystem::path> c = DefaultDriveC(error);
        if (!c) {
            return std::nullopt;
        }
        config.drives['C'] = *c;
    }
    if (!config.drives.count('Z') && !config.floppies.count('Z')) {
        config.drives['Z'] = std::filesystem::path("/");
    }
    for (const auto& [letter, bytes] : options.freeLimit) {
        if (!config.drives.count(letter) && !config.floppies.count(letter)) {
            error = "--free " + std::string(1, letter) + "=" + std::to_string(bytes) + ": drive " +
                    std::string(1, letter) + ": is not given";
            return std::nullopt;
        }
    }
    config.freeLimit = options.freeLimit;
    config.unsafeIo = options.unsafeIo;
    config.workingDirectory = "C:\\";
    return config;
}

bool PrepareMachine(
    const Options& options, const Program& program, win::KernelConfig& kernel, std::string& error,
    const std::function<std::filesystem::path(const std::filesystem::path&)>& hostPlace) {
    // The working directory.
    if (options.workingDirectory) {
        std::optional<std::string> dir = Directory(*options.workingDirectory);
        if (!dir || !SelectDirectory(*dir)) {
            error = "--cd " + *options.workingDirectory + ": no such directory";
            return false;
        }
    } else if (program.startOnDisketteA && machine::Current().files().IsDisketteDrive('A') &&
               SelectDirectory("A:\\")) {
        // install starts from its first diskette.
    } else {
        std::error_code ec;
        std::filesystem::path here = std::filesystem::current_path(ec);
        std::optional<std::string> dir;
        if (!ec) {
            dir = dos::DosPathOf(hostPlace ? hostPlace(here) : here);
        }
        // The nearest directory above that DOS can name, else C:\.
        while (dir && !SelectDirectory(*dir)) {
            dir = Parent(*dir);
        }
        if (!dir) {
            SelectDirectory("C:\\");
        }
    }

    std::string windows, temp;
    if (!DirectoryOption(options.windowsDirectory, "--windows", "Windows directory", "C:\\WINDOWS",
                         program.writesSettings, windows, error) ||
        !DirectoryOption(options.tempDirectory, "--temp", "temporary directory", "C:\\TEMP",
                         program.writesTempFiles, temp, error)) {
        return false;
    }
    std::vector<std::string> searchPath;
    if (options.searchPath) {
        for (const std::string& part : *options.searchPath) {
            std::optional<std::string> dir = Directory(part);
            if (!dir) {
                error = "--path: " + part + " is not a valid DOS path";
                return false;
            }
            searchPath.push_back(*dir);
        }
    }
    kernel.runtime = options.runtime;
    kernel.modules = options.modules;
    kernel.windowsDirectory = windows;
    kernel.searchPath = searchPath;
    kernel.tempDirectory = temp;
    if (options.memoryLimit) {
        kernel.memoryLimit = static_cast<std::size_t>(*options.memoryLimit);
    }
    kernel.programName = program.name;
    kernel.values = options.values;
    return true;
}

std::string CommandLine(const Options& options, const Program& program) {
    std::string line;
    for (const std::string& argument : options.arguments) {
        std::string arg = argument;
        std::error_code ec;
        // The error-code form of exists does not throw; when the host cannot tell, the result is
        // false and the argument stays as typed.
        if (program.argumentIsPath && !arg.empty() && !HasDriveLetter(arg) &&
            std::filesystem::exists(arg, ec)) {
            std::filesystem::path host = std::filesystem::absolute(arg, ec).lexically_normal();
            // "/home/u/set/" has an empty last component after normalizing, and taking the parent
            // path turns it into "/home/u/set". The root is excluded because it has no file name
            // either.
            if (!host.has_filename() && host != host.root_path()) {
                host = host.parent_path();
            }
            // A host path that no drive covers has no DOS form, and the program then receives the
            // argument as typed.
            if (std::optional<std::string> dosPath = dos::DosPathOf(host)) {
                arg = *dosPath;
            }
        }
        if (!line.empty()) {
            line += ' ';
        }
        line += arg;
    }
    return line;
}

}  // namespace launch
