// The data converter's part of its --help and manual page: what it does, its argument, an example.
// The platform adds its options around it.
#pragma once

#include <string_view>

#include "platform/usage/usage_page.h"

namespace vtlconv1 {

usage::Page CommandLineHelp(std::string_view name);

}  // namespace vtlconv1
