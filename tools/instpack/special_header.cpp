/*
 * Formats a type byte as name and number, asking SpecialFileTypeName only about types that
 * IsKnownType accepts.
 */
#include "tools/instpack/special_header.h"

namespace instpack {

std::string TypeName(uint8_t type) {
    const std::string_view name =
        IsKnownType(type) ? install::format::SpecialFileTypeName(type) : "unknown type";
    return std::string(name) + " (type " + std::to_string(type) + ")";
}

}  // namespace instpack
