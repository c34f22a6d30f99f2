/*
 * Packs a host time into two 16-bit words: year since 1980, month and day in one, hour, minute and
 * halved seconds in the other, with times out of range clamped.
 */
#include "platform/dos/image/dos_time.h"

namespace dos::image {

namespace {

constexpr int kFirstYear = 1980;  // DOS dates count years from here, 7 bits
constexpr int kLastYear = kFirstYear + 127;

}  // namespace

void PackDosTime(std::time_t when, uint16_t& date, uint16_t& time) {
    struct tm local {};
    if (::localtime_r(&when, &local) == nullptr) {
        // A time that cannot be converted gets the same value as one too early.
        date = static_cast<uint16_t>((1 << 5) | 1);
        time = 0;
        return;
    }
    int year = local.tm_year + 1900;
    if (year < kFirstYear) {
        date = static_cast<uint16_t>((1 << 5) | 1);  // 1 January 1980, midnight
        time = 0;
        return;
    }
    if (year > kLastYear) {
        // 31 December 2107, 23:59:58, as 29 counts two-second steps.
        date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        return;
    }
    date = static_cast<uint16_t>(((year - kFirstYear) << 9) | ((local.tm_mon + 1) << 5) |
                                 local.tm_mday);
    time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

}  // namespace dos::image
