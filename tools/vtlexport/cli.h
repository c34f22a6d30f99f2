// vtlexport's command line: --list DIR, or DIR OUT.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vtlexport {

inline constexpr int kExitComplete = 0;
inline constexpr int kExitSkipped = 1;  // damaged files skipped, or nothing could be done
inline constexpr int kExitUsage = 2;

int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vtlexport
