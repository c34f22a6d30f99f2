// Temporary file names: "~PPPXXXX.TMP" in the temporary directory, made new with each call.
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_impl.h"
#include "platform/machine/machine.h"

namespace win {

namespace {

constexpr std::size_t kPrefixChars = 3;
constexpr std::string_view kTempExtension = ".TMP";
constexpr std::string_view kOtherDriveTemp = "TEMP";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The prefix is cut to three characters and the number gives four digits with leading zeros, which
// keeps the name within 8.3: "setup" and 0x1A2F give "~SET1A2F.TMP".
std::string TempFileName(std::string_view prefix, uint16_t number) {
    std::string name = "~";
    name += UpperAscii(prefix.substr(0, kPrefixChars));
    for (int shift = 12; shift >= 0; shift -= 4) {
        name += kHexDigits[(number >> shift) & 0xF];
    }
    name += kTempExtension;
    return name;
}

std::string WithoutTrailingBackslash(std::string dir) {
    // Stops at three characters so that a root such as "C:\" keeps its backslash.
    while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) {
        dir.pop_back();
    }
    return dir;
}

// Makes a directory and the ones above it that are missing.
bool MakeDirectoryPath(std::string_view path) {
    std::optional<std::string> full = dos::FullPath(path);
    if (!full) {
        return false;
    }
    if (dos::IsDirectory(*full)) {
        return true;
    }
    // "C:\A\B": make "C:\A", then "C:\A\B".
    for (std::size_t pos = full->find('\\', 3);; pos = full->find('\\', pos + 1)) {
        // The search begins at 3 to skip the root's backslash. On the last pass pos is npos and
        // substr gives the whole path, so the full directory is made before the loop returns.
        std::string part = full->substr(0, pos);
        if (!dos::IsDirectory(part) && !dos::MakeDirectory(part)) {
            return false;
        }
        if (pos == std::string::npos) {
            return true;
        }
    }
}

uint16_t NextNumber(Kernel::Impl& impl) {
    // Zero marks a counter not yet started, so it is never handed out: after 0xFFFF comes 1.
    if (impl.nextTempNumber == 0) {
        // Start somewhere that another process of the same machine is unlikely to.
        impl.nextTempNumber = static_cast<uint16_t>(::getpid());
        if (impl.nextTempNumber == 0) {
            impl.nextTempNumber = 1;
        }
    }
    uint16_t n = impl.nextTempNumber;
    impl.nextTempNumber = static_cast<uint16_t>(n + 1);
    if (impl.nextTempNumber == 0) {
        impl.nextTempNumber = 1;
    }
    return n;
}

// The directory GetTempFileName uses for a drive (0: the configured one).
std::optional<std::string> TempDirectoryFor(char driveLetter) {
    std::string configured = GetTempDirectory();
    if (driveLetter == 0) {
        return configured;
    }
    std::string drive = UpperAscii(std::string_view(&driveLetter, 1));
    std::optional<std::string> full = dos::FullPath(configured);
    // The configured directory serves its own drive too; any other drive gets its TEMP directory
    // if there is one, else its root.
    if (full && EqualNoCase(full->substr(0, 1), drive)) {
        return configured;
    }
    const std::string root = drive + ":\\";
    if (!dos::IsDirectory(root)) {
        return std::nullopt;
    }
    const std::string temp = root + std::string(kOtherDriveTemp);
    return dos::IsDirectory(temp) ? temp : root;
}

}  // namespace

std::optional<std::string> CreateUniqueFile(std::string_view directory, std::string_view prefix) {
    Kernel::Impl& impl = machine::Current().kernel().impl();
    // Made as a partial file, listed, then renamed to a free name: listed at every moment.
    std::optional<std::string> made = CreatePartialFile(JoinDosPath(directory, "NEW"));
    if (!made) {
        return std::nullopt;
    }
    // As NextNumber skips zero, 0xFFFF attempts try each number from 1 to 0xFFFF once.
    for (uint32_t attempt = 0; attempt < 0xFFFF; ++attempt) {
        std::string path = JoinDosPath(directory, TempFileName(prefix, NextNumber(impl)));
        if (PlaceTemporaryFile(*made, path)) {
            return dos::FullPath(path);
        }
        // Only a name already taken is worth another number; any other error ends the search.
        if (dos::LastError() != dos::Error::Exists) {
            break;
        }
    }
    // No name was had, so the partial file is removed rather than left behind.
    dos::Remove(*made);
    return std::nullopt;
}

std::string GetTempDirectory() {
    return WithoutTrailingBackslash(machine::Current().kernel().config().tempDirectory);
}

std::optional<std::string> GetTempFileName(char driveLetter, std::string_view prefix,
                                           uint16_t unique) {
    std::optional<std::string> directory = TempDirectoryFor(driveLetter);
    if (!directory || !MakeDirectoryPath(*directory)) {
        return std::nullopt;
    }
    // With a number given the name is only built: no file is made and none is looked for, though
    // the directory has been made by now. Zero asks for a new file under a free name.
    if (unique != 0) {
        return dos::FullPath(JoinDosPath(*directory, TempFileName(prefix, unique)));
    }
    return CreateUniqueFile(*directory, prefix);
}

}  // namespace win
