// reports.pim from the 1.0 layout (816-byte records) to the 1.1 layout (1260-byte records).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "vtlconv1/formats/result_codes.h"

namespace vtlconv1 {

inline constexpr std::size_t kReportRecordSize10 = 816;
inline constexpr std::size_t kReportRecordSize11 = 1260;

// Builds a 1.1 report record from a 1.0 one; newRecord arrives all zero.
void BuildReportRecord(std::span<const std::byte> oldRecord, std::span<std::byte> newRecord);

// path is dir + "reports.pim".
StepResult ConvertReports(std::string_view dir, std::string_view path);

}  // namespace vtlconv1
