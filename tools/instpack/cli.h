// The instpack command line. Arguments exclude the program name; messages go to out and err;
// the result is the exit status: 0 done, 1 failed, 2 wrong usage.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace instpack {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int RunInstpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace instpack
