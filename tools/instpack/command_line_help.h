// instpack's --help and manual page: its commands, the diskette formats it makes, how the
// script names them, and an example that builds a product on two diskettes.
#pragma once

#include <string_view>

#include "platform/usage/usage_page.h"

namespace instpack {

usage::Page CommandLineHelp(std::string_view name);

}  // namespace instpack
