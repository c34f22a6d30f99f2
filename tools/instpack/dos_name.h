// The member-name rule of list archives: a member name decides where a file is written, so only
// a plain DOS file name is taken.
#pragma once

#include <string>
#include <string_view>

namespace instpack {

// A name of 1 to 8 characters, optionally a dot and 1 to 3 more; no drive, no directory, no
// wildcard, no blank and none of the characters DOS refuses in a name.
bool IsPlainDosName(std::string_view name);

// The name in upper case, as DOS shows it.
std::string UpperDosName(std::string_view name);

}  // namespace instpack
