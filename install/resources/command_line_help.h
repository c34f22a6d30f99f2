// The installer's own part of its --help and manual page: what it does, its argument, an
// example. The platform adds its options around it.
#pragma once

#include <string_view>

#include "platform/usage/usage_page.h"

namespace install {

usage::Page CommandLineHelp(std::string_view name);

}  // namespace install
