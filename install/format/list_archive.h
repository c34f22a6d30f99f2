// The layout of list archives: after the 8-byte header, the member list as text (one line per
// member, "NAME SIZE", lines separated by CR LF), the separator byte '|', then the members'
// contents back to back in list order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace install::format {

inline constexpr uint8_t kListSeparator = 0x7C;  // '|'
inline constexpr std::string_view kListLineBreak = "\r\n";
inline constexpr std::size_t kMaxListLine = 126;  // characters of one member line

}  // namespace install::format
