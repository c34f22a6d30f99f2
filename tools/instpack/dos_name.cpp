/*
 * Tests names against the 8.3 pattern character by character; a name that passes holds no blank
 * and no '|', so it can stand in a list archive's member list.
 */
#include "tools/instpack/dos_name.h"

namespace instpack {

namespace {

bool IsNameChar(unsigned char c) {
    if (c <= 0x20 || c == 0x7F) {
        return false;
    }
    for (char bad : std::string_view("\"*+,./:;<=>?[\\]|")) {
        if (c == static_cast<unsigned char>(bad)) {
            return false;
        }
    }
    return true;
}

bool IsPart(std::string_view part, size_t max) {
    if (part.empty() || part.size() > max) {
        return false;
    }
    for (char c : part) {
        if (!IsNameChar(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsPlainDosName(std::string_view name) {
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        return IsPart(name, 8);
    }
    // A second dot lands in the extension and fails there, as IsNameChar refuses dots; "A." and
    // ".TXT" fail on their empty part.
    return IsPart(name.substr(0, dot), 8) && IsPart(name.substr(dot + 1), 3);
}

std::string UpperDosName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

}  // namespace instpack
