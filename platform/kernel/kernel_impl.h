// The state of one kernel, shared by the files of this folder only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/kernel/global_heap.h"
#include "platform/kernel/instance_registry.h"
#include "platform/kernel/kernel.h"

namespace win {

struct Kernel::Impl {
    explicit Impl(KernelConfig c) : config(std::move(c)), heap(config.memoryLimit) {}

    KernelConfig config;
    GlobalHeap heap;
    InstanceRegistry instances;
    // The next number GetTempFileName tries; 0 until the first call picks a start.
    uint16_t nextTempNumber = 0;
    // Why the last profile read or write failed; empty after one that succeeded.
    std::string profileError;
    // The run's changes of WIN.INI, in the order of their first writes (a later write of a key
    // changes its value in place), kept until FlushProfile writes them or the run drops them.
    struct ProfileWrite {
        std::string section;
        std::string key;
        std::string value;
    };
    std::vector<ProfileWrite> profileWrites;
};

// Case-insensitive comparison of ASCII names (only 'A' to 'Z' fold).
bool EqualNoCase(std::string_view a, std::string_view b);
// Upper-cases 'a' to 'z'.
std::string UpperAscii(std::string_view s);
// Joins a DOS directory and a name with one backslash ("C:\" + "X" gives "C:\X").
std::string JoinDosPath(std::string_view directory, std::string_view name);

}  // namespace win

namespace win {

// Makes a new empty file "~PPPXXXX.TMP" in a DOS directory (which must exist) and returns its
// full DOS path; nullopt when none could be made.
std::optional<std::string> CreateUniqueFile(std::string_view directory, std::string_view prefix);
// Renames a file of CreatePartialFile to a temporary file's name (which must be free: Exists
// otherwise), listed under that name before it takes it.
bool PlaceTemporaryFile(std::string_view partialPath, std::string_view path);

// A whole file read through the file services.
struct WholeFile {
    enum class Status { Read, Missing, Failed } status = Status::Failed;
    std::string bytes;
    std::string reason;  // why it Failed, as the host would say it
};
// The largest file read whole (more is a failure, so memory stays bounded).
inline constexpr std::size_t kMaxWholeFileBytes = 16 * 1024 * 1024;
WholeFile ReadWholeFile(std::string_view path);
// Replaces a file's bytes in one step: writes a new file beside it, flushes it, gives it the old
// file's permission bits, then renames it over the old one. On failure the old file is untouched,
// the new one removed, and the host's reason in `reason`.
bool ReplaceWholeFile(std::string_view path, std::string_view bytes, std::string& reason);
// The host's words for a DOS error ("Permission denied", "No space left on device", ...).
std::string ErrorText(dos::Error error);

}  // namespace win
