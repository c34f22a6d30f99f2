/*
 * Turns two raw values of a set's files, the kind byte and the packed DOS date and time, into the
 * text a reader sees.
 */
#include "tools/vtlextract/set_contents.h"

#include <array>
#include <cstdio>

#include "install/format/special_header.h"

namespace vtlextract {

std::string KindName(uint8_t specialType) {
    switch (specialType) {
        case 0:
            return "plain";
        case install::format::kPackedFile:
            return "packed";
        case install::format::kSplitFile:
        case install::format::kSplitPackedFile:
            return "joined split";
        default:
            return "list-archive member";
    }
}

std::string DosDateText(uint16_t date, uint16_t time) {
    std::array<char, 32> text{};
    // Date 0x1E21 gives 1995-01-01: 15 years, month 1, day 1. The time keeps seconds in steps of
    // two, hence the doubling.
    std::snprintf(text.data(), text.size(), "%04u-%02u-%02uT%02u:%02u:%02u", 1980u + (date >> 9),
                  (date >> 5) & 0x0Fu, date & 0x1Fu, static_cast<unsigned>(time >> 11),
                  (time >> 5) & 0x3Fu, (time & 0x1Fu) * 2u);
    return std::string(text.data());
}

}  // namespace vtlextract
