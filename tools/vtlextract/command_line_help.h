// vtlextract's --help and manual page: its actions, its options, the JSON it writes, and a
// collection run as a job array.
#pragma once

#include <string_view>

#include "platform/usage/usage_page.h"

namespace vtlextract {

usage::Page CommandLineHelp(std::string_view name);

}  // namespace vtlextract
