// 8.3 names and DOS wildcard matching.
#include <array>

#include "platform/dos/file_system_impl.h"

namespace dos {

namespace {

constexpr std::size_t kNameLength = 8;
constexpr std::size_t kExtensionLength = 3;
constexpr std::size_t kFcbLength = kNameLength + kExtensionLength;

// Characters a DOS name may not hold (besides controls and the space).
constexpr std::string_view kForbiddenInName = "\"*+,./:;<=>?[\\]|";

bool IsNameChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u > 0x20 && u != 0x7F && kForbiddenInName.find(c) == std::string_view::npos;
}

using Fcb = std::array<char, kFcbLength>;

// A pattern in the blank-padded 11-character form: name part and extension part each filled
// up to its length, "*" standing for "?" up to the end of its part; characters beyond a part's
// length are ignored.
Fcb PatternFcb(std::string_view pattern) {
    Fcb fcb;
    fcb.fill(' ');
    std::size_t dot = pattern.find('.');
    std::string_view name = pattern.substr(0, dot);
    std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : pattern.substr(dot + 1);
    auto fill = [&fcb](std::string_view part, std::size_t start, std::size_t length) {
        for (std::size_t i = 0; i < part.size() && i < length; ++i) {
            if (part[i] == '*') {
                for (std::size_t j = i; j < length; ++j) {
                    fcb[start + j] = '?';
                }
                return;
            }
            fcb[start + i] = detail::ToUpper(part[i]);
        }
    };
    fill(name, 0, kNameLength);
    fill(ext, kNameLength, kExtensionLength);
    return fcb;
}

// A valid 8.3 name in the same form.
Fcb NameFcb(std::string_view name) {
    Fcb fcb;
    fcb.fill(' ');
    std::size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    for (std::size_t i = 0; i < base.size(); ++i) {
        fcb[i] = detail::ToUpper(base[i]);
    }
    for (std::size_t i = 0; i < ext.size(); ++i) {
        fcb[kNameLength + i] = detail::ToUpper(ext[i]);
    }
    return fcb;
}

}  // namespace

bool IsValidName83(std::string_view name) {
    std::size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    if (base.empty() || base.size() > kNameLength) {
        return false;
    }
    for (char c : base) {
        if (!IsNameChar(c)) {
            return false;
        }
    }
    if (dot == std::string_view::npos) {
        return true;
    }
    std::string_view ext = name.substr(dot + 1);
    if (ext.empty() || ext.size() > kExtensionLength) {
        return false;
    }
    for (char c : ext) {
        if (!IsNameChar(c)) {
            return false;
        }
    }
    return true;
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
    if (!IsValidName83(name) || pattern.empty()) {
        return false;
    }
    Fcb p = PatternFcb(pattern);
    Fcb n = NameFcb(name);
    for (std::size_t i = 0; i < kFcbLength; ++i) {
        if (p[i] != '?' && p[i] != n[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace dos
