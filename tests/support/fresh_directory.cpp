/*
 * Builds a directory path from the prefix, the process id, a per-process counter and the running
 * test's name, then deletes whatever is there and creates it anew.
 */
#include "tests/support/fresh_directory.h"

#include <atomic>
#include <cctype>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace vt::testing {

std::filesystem::path FreshTestDirectory(std::string_view prefix) {
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info != nullptr ? std::string(info->test_suite_name()) + "_" + info->name()
                                       : std::string(prefix);
    // A parameterized test's name contains slashes, as in Suite/0, which would otherwise split
    // this one path component into nested directories.
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    auto dir = std::filesystem::path(::testing::TempDir()) /
               ("vt_" + std::string(prefix) + "_" + std::to_string(::getpid()) + "_" +
                std::to_string(counter++) + "_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace vt::testing
