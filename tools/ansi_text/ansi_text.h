// The texts of Vantrel's data files are in the Windows ANSI code page (1252) of their time;
// today's tools write UTF-8. Both directions, for the characters that code page has.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ansi_text {

// The UTF-8 form of text in code page 1252. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+FFFD.
std::string ToUtf8(std::string_view ansi);

// The code page 1252 form of UTF-8 text; nullopt when it is not UTF-8 or holds a character the
// code page does not have.
std::optional<std::string> FromUtf8(std::string_view utf8);

}  // namespace ansi_text
