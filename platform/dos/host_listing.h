// Reading the names a host directory holds. Private to platform/dos.
#pragma once

#include <functional>
#include <string_view>

namespace dos::detail {

// Calls each(name) for every name a directory holds ("." and ".." included), read from its
// start through a descriptor of its own. False when it cannot be read.
bool ForEachName(int dir, const std::function<void(std::string_view)>& each);

}  // namespace dos::detail
