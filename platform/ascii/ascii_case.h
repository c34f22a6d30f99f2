// Case folding of ASCII letters only: the names of files, sections, keys and keywords compare
// without regard to case, whatever the host's locale; other bytes compare as they are.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace ascii {

constexpr char ToUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char ToLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualNoCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return ToUpper(x) == ToUpper(y); });
}

// Orders by the upper-case forms, byte values taken as unsigned; a prefix comes first.
constexpr bool LessNoCase(std::string_view a, std::string_view b) {
    return std::ranges::lexicographical_compare(a, b, [](char x, char y) {
        return static_cast<unsigned char>(ToUpper(x)) < static_cast<unsigned char>(ToUpper(y));
    });
}

inline std::string Upper(std::string_view s) {
    std::string out(s);
    std::ranges::transform(out, out.begin(), ToUpper);
    return out;
}

}  // namespace ascii
