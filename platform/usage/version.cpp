/*
 * Supplies the version text, fixed when the program is built, that the --version line of each
 * program contains.
 */
#include "platform/usage/usage_page.h"

#ifndef VT_VERSION
#error "the build gives the project's version as VT_VERSION"
#endif

namespace usage {

std::string_view ProjectVersion() {
    return VT_VERSION;
}

std::string VersionLine(std::string_view name) {
    return std::string(name) + " (Vantrel disk tools) " + std::string(ProjectVersion()) + "\n";
}
}  // namespace usage
