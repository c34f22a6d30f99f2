// Small helpers on ASCII names and DOS paths.
#include <algorithm>

#include "platform/kernel/kernel_impl.h"

namespace win {

namespace {
char FoldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    std::ranges::transform(out, out.begin(), FoldAscii);
    return out;
}

std::string JoinDosPath(std::string_view directory, std::string_view name) {
    std::string out(directory);
    if (!out.empty() && out.back() != '\\' && out.back() != '/') {
        out += '\\';
    }
    out += name;
    return out;
}

}  // namespace win
