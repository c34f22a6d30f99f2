// Path services the script reader shares with the destination checks: the directory names of a
// path, and the trailing backslash.
#pragma once

#include <string>
#include <string_view>

#include "install/script/script_result.h"
#include "install/script/script_state.h"

namespace install {

inline constexpr std::size_t kMaxDirectoryName = 8;

// The directory names of a path without its drive: each at most 8 characters, none holding a
// character DOS refuses in a name, no two separators in a row. Failed after error 58, 59 or
// 73.
ScriptResult CheckPathNames(ScriptState& s, std::string_view text);
// Adds a backslash unless the path is empty, exactly two characters long (a drive alone) or
// already ends in one.
void AppendBackslash(std::string& path);

}  // namespace install
