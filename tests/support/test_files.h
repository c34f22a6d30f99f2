// Reading and writing whole files in tests.
#pragma once

#include <filesystem>
#include <string>

namespace vt::testing {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Writes the bytes, making the directories above the file when missing.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace vt::testing
