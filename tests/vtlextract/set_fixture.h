// What vtlextract's end-to-end tests share: a fresh directory, copies of the sample's diskettes
// to damage, runs of the real vtlextract and vtlinstall, trees and checksums of host files.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/run_program.h"

namespace vtlextract::testing {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path);
void WriteFile(const fs::path& path, const std::string& bytes);
std::string Sha256(const std::string& bytes);
// Every file below root by its relative path ("/" separators), with its bytes.
std::map<std::string, std::string> Tree(const fs::path& root);

// The sample's diskette n (1 to 3) as a directory of the build.
fs::path SampleDisk(int n);
std::vector<std::string> SampleDisks();

class SetTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    vt::testing::ProgramResult Extract(const std::vector<std::string>& args);
    // Runs vtlextract with --json added and parses its document (null when none).
    nlohmann::json Json(const std::vector<std::string>& args, int* status = nullptr);
    // Copies of the sample's diskettes below the test's directory, as name/disk1..disk3.
    std::vector<std::string> CopyOfSample(const std::string& name);

    fs::path root_;
};

}  // namespace vtlextract::testing
