/*
 * Moves whole files and texts through standard streams, in binary mode for files so that bytes
 * pass unchanged.
 */
#include "tests/support/test_files.h"

#include <fstream>
#include <sstream>

namespace vt::testing {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // "a\nb\n" gives two lines, not a third empty one, and a carriage return before a newline
    // stays in the line.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace vt::testing
