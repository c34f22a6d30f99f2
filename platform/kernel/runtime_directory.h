// The per-user runtime directory of these programs: "vantrel-tools" in $XDG_RUNTIME_DIR, else
// (or when that cannot take it) "vantrel-tools-<uid>" in the host's temporary directory. It
// holds the locks and lists that processes of one user share; it is made 0700 and used only when
// it is a directory of this user (not a link).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace win {

// The directory, made when missing; nullopt with the host's reason when it cannot be had.
std::optional<std::filesystem::path> RuntimeDirectory(std::string& reason);

// A subdirectory of it (made 0700 when missing), as RuntimeDirectory.
std::optional<std::filesystem::path> RuntimeSubdirectory(const char* name, std::string& reason);

}  // namespace win
