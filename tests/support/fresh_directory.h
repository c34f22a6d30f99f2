// A new empty directory for one test, unique across processes and tests (so ctest -j works).
#pragma once

#include <filesystem>
#include <string_view>

namespace vt::testing {

// Makes TempDir()/vt_PREFIX_PID_N_SUITE_TEST, empty.
std::filesystem::path FreshTestDirectory(std::string_view prefix);

}  // namespace vt::testing
