// The per-user runtime directory of these programs: "vantrel-tools" in $XDG_RUNTIME_DIR, else
// (or when that cannot take it) "vantrel-tools-<uid>" in the host's temporary directory. Never
// one of the drives, so that a run leaves nothing in the user's directories. It holds the
// records that processes of one user share (running instances, lists of temporary files,
// profile locks); it is made 0700 and used only when it is a directory of this user that no
// one else may use (not a planted link, not another user's, no group or other permissions).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace win {

// The directory, made when missing; nullopt with the host's reason when it cannot be had.
std::optional<std::filesystem::path> RuntimeDirectory(std::string& reason);
// The same, without the reason.
std::optional<std::filesystem::path> PrivateRuntimeDirectory();

// A subdirectory of it (made 0700 when missing), as RuntimeDirectory.
std::optional<std::filesystem::path> RuntimeSubdirectory(const char* name, std::string& reason);

}  // namespace win
