/*
 * Trims white space from either end of a string in place and copies text into buffers of fixed
 * size.
 */
#include "install/script/text.h"

#include <algorithm>

namespace install {

void TrimTrailingSpace(std::string& text) {
    while (!text.empty() && IsWhiteSpace(text.back())) {
        text.pop_back();
    }
}

void TrimLeadingSpace(std::string& text) {
    std::size_t n = 0;
    while (n < text.size() && IsWhiteSpace(text[n])) {
        ++n;
    }
    text.erase(0, n);
}

std::span<char> CopyBounded(std::span<char> dest, std::string_view src) {
    // A source as long as dest leaves no terminating zero: "abcd" fills 4 bytes, while "ab" is
    // followed by two zeros.
    std::size_t n = std::min(dest.size(), src.size());
    std::copy_n(src.begin(), n, dest.begin());
    std::fill(dest.begin() + static_cast<std::ptrdiff_t>(n), dest.end(), '\0');
    return dest;
}

}  // namespace install
