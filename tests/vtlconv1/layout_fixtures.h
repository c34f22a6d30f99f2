// Records of the data files in their 1.0 form and the 1.1 form each must become, assembled
// field by field from the layout tables (independently of the converter's own code).
#pragma once

#include <array>
#include <string_view>

#include "tests/vtlconv1/data_dir_fixture.h"

namespace vtlconv1::testing {

ByteVector Slice(const Bytes& from, std::size_t offset, std::size_t count);
int WordAt(const Bytes& from, std::size_t offset);
// The string slot as copied: up to and including the terminator, zero behind it.
ByteVector AsString(const Bytes& old, std::size_t offset, std::size_t slot);

Bytes OldReport(unsigned seed, const std::array<int, 4>& scales);
Bytes ExpectedReport(const Bytes& old);
Bytes OldImport(unsigned seed);
Bytes ExpectedImport(const Bytes& old);
Bytes OldTransfer(unsigned seed);
Bytes ExpectedTransfer(const Bytes& old);
Bytes OldObject(unsigned seed, std::string_view name);
Bytes ExpectedObject(const Bytes& old);

}  // namespace vtlconv1::testing
