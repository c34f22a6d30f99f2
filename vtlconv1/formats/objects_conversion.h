// objects.pim from the 1.0 layout (2215-byte records) to the 1.1 layout (3683-byte records).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "vtlconv1/formats/result_codes.h"

namespace vtlconv1 {

// Builds a 1.1 ObjectRecord from a 1.0 one; newRecord arrives all zero.
void BuildObjectRecord(std::span<const std::byte> oldRecord, std::span<std::byte> newRecord);

// path is dir + "objects.pim".
StepResult ConvertObjects(std::string_view dir, std::string_view path);

}  // namespace vtlconv1
