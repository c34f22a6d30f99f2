// Running a program with a host directory read-only, as on read-only media: the directory is
// mounted read-only over itself in a mount namespace of the program's own (the host's mounts
// stay as they are). Needs a host that lets the test make such a namespace (root, or user
// namespaces); tests skip where it does not.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vt::testing {

struct ReadOnlyMount {
    std::filesystem::path directory;  // made read-only
    // A subdirectory of it kept writable, backed by a directory outside it (empty: none).
    std::filesystem::path writable;
    std::filesystem::path writableSource;
};

// The command line that runs `command` (its program first) under the mount; nullopt when this
// host cannot make one (the test then skips).
std::optional<std::vector<std::string>> UnderReadOnlyMount(const ReadOnlyMount& mount,
                                                           const std::vector<std::string>& command);

// Runs a command line (its program looked up on PATH) with standard input from /dev/null and
// standard output and error into files; returns its exit status, -1 when it did not exit.
int RunCommand(const std::vector<std::string>& command, const std::filesystem::path& out,
               const std::filesystem::path& err);

}  // namespace vt::testing
