// vtlexport's --help and manual page.
#pragma once

#include <string_view>

#include "platform/usage/usage_page.h"

namespace vtlexport {

usage::Page CommandLineHelp(std::string_view name);

}  // namespace vtlexport
