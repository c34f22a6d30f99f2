// import.vtl from the 1.0 layout (3388-byte records) to the 1.1 layout (5448-byte records).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "vtlconv1/formats/result_codes.h"

namespace vtlconv1 {

inline constexpr std::size_t kImportRecordSize10 = 3388;
inline constexpr std::size_t kImportRecordSize11 = 5448;

// Builds a 1.1 import record from a 1.0 one; newRecord arrives all zero.
void BuildImportRecord(std::span<const std::byte> oldRecord, std::span<std::byte> newRecord);

// path is dir + "import.vtl".
StepResult ConvertImport(std::string_view dir, std::string_view path);

}  // namespace vtlconv1
