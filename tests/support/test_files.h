// Reading and writing whole files in tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vt::testing {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Writes the bytes, making the directories above the file when missing.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// The lines of a text, without their newlines.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace vt::testing
