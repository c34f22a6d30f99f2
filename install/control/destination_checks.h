// The destination checks: which directories this installation leaves out, and that every
// installed directory begins with an existing drive other than the source drive and names only
// valid directory names.
#pragma once

#include <cstdint>
#include <string_view>

#include "install/control/installer_state.h"

namespace install {

// True when the directory is left out under the present mode (optional and not chosen, or
// marked NO_MIN_INSTALL, NO_REINSTALL or NO_RUNTIME for the mode in force).
bool IsDirectoryExcluded(const InstallerState& st, const DirectoryRecord& d);

// Done when every installed directory passes; else Failed after the error, with the index of the
// failing directory in focus.
ScriptResult ValidateDestinations(InstallerState& st, uint16_t& focus);

// Done when the path begins with a valid, existing drive; else Failed after error 56 or 57.
ScriptResult CheckDrive(ScriptState& s, std::string_view path);

}  // namespace install
