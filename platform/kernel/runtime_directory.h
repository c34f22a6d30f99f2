// The per-user directory for the platform's run-time records (the running instances): never
// one of the drives, so that a run leaves nothing in the user's directories.
#pragma once

#include <filesystem>
#include <optional>

namespace win {

// "vantrel-tools" in $XDG_RUNTIME_DIR when that is an absolute path that can hold it, else
// "vantrel-tools-<uid>" in the temporary directory. Made with mode 0700 when missing. nullopt
// when it cannot be made, or when what is there is not a directory of this user that no one
// else may use (a planted link, another user's directory, group or other permissions).
std::optional<std::filesystem::path> PrivateRuntimeDirectory();

}  // namespace win
