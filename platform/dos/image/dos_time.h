// DOS packed dates and times (the directory entry's fields) of host times.
#pragma once

#include <cstdint>
#include <ctime>

namespace dos::image {

// The DOS packed date and time of a host time, in local time; clamped to the years DOS can
// hold (1980 to 2107).
void PackDosTime(std::time_t when, uint16_t& date, uint16_t& time);

}  // namespace dos::image
