// transfer.vtl from the 1.0 layout (40-byte records) to the 1.1 layout (46-byte records).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "vtlconv1/formats/result_codes.h"

namespace vtlconv1 {

inline constexpr std::size_t kTransferRecordSize10 = 40;
inline constexpr std::size_t kTransferRecordSize11 = 46;

// Builds a 1.1 transfer record from a 1.0 one; newRecord arrives all zero.
void BuildTransferRecord(std::span<const std::byte> oldRecord, std::span<std::byte> newRecord);

// path is dir + "transfer.vtl".
StepResult ConvertTransfer(std::string_view dir, std::string_view path);

}  // namespace vtlconv1
