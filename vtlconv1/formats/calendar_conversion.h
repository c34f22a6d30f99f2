// calendar.vtl from the 1.0 layout (24-byte records) to the 1.1 layout (26-byte records),
// driven by the records of objects.pim in its 1.0 layout.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "vtlconv1/formats/result_codes.h"
#include "vtlconv1/formats/step_context.h"

namespace vtlconv1 {

inline constexpr std::size_t kCalendarRecordSize10 = 24;
inline constexpr std::size_t kCalendarRecordSize11 = 26;

// The default 1.1 calendar record.
void BuildDefaultCalendarRecord(std::span<std::byte> newRecord);

// Builds the 1.1 calendar record of an object from its 1.0 record and the object's 1.0 field
// table (32 FieldRecords of 68 bytes).
void BuildCalendarRecord(std::span<const std::byte> oldRecord,
                         std::span<const std::byte> fieldTable10, std::span<std::byte> newRecord);

// path is dir + "calendar.vtl". The converted file carries CONVERTED_LAYOUT_10 at its head
// until stamping gives it the 1.1 signature, so a later run takes it as converted. Writes
// "OBJECTS.PIM" into the context's messageFileName when that file cannot be opened (CV_OPEN).
StepResult ConvertCalendar(std::string_view dir, std::string_view path, StepContext& context);

}  // namespace vtlconv1
