// The installer's small text services: white space, trimming and bounded copying.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/ascii/ascii_case.h"

namespace install {

// Space, tab, line feed, vertical tab, form feed and carriage return.
inline bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
inline bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
using ascii::ToUpper;

void TrimTrailingSpace(std::string& text);
void TrimLeadingSpace(std::string& text);

// Copies at most dest.size() bytes of src into dest; when src is shorter the rest of dest is
// zero. Returns dest.
std::span<char> CopyBounded(std::span<char> dest, std::string_view src);

}  // namespace install
