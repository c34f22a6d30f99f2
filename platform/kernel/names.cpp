// Small helpers on ASCII names and DOS paths.
#include <algorithm>

#include "platform/ascii/ascii_case.h"
#include "platform/kernel/kernel_impl.h"

namespace win {

bool EqualNoCase(std::string_view a, std::string_view b) {
    return ascii::EqualNoCase(a, b);
}

std::string UpperAscii(std::string_view s) {
    return ascii::Upper(s);
}

std::string JoinDosPath(std::string_view directory, std::string_view name) {
    std::string out(directory);
    // An empty directory gets no backslash, so the name stays relative. "C:/" keeps its own
    // separator, while "C:\WINDOWS" and "WIN.INI" give "C:\WINDOWS\WIN.INI".
    if (!out.empty() && out.back() != '\\' && out.back() != '/') {
        out += '\\';
    }
    out += name;
    return out;
}

}  // namespace win
