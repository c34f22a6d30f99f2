// A generated 1.0 data directory with every kind of data file, and the directory that one
// conversion must make of it, file by file. The record files grow with the counts given.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "tests/vtlconv1/data_dir_fixture.h"

namespace vtlconv1::testing {

struct SampleCounts {
    int reports = 3;
    int imports = 2;
    int transfers = 5;
    int extraEntryFiles = 0;  // entry files of objects that do not exist: only stamped
};

struct SampleDirectory {
    std::map<std::string, ByteVector> input;     // file name -> 1.0 content
    std::map<std::string, ByteVector> expected;  // file name -> content after the conversion
    // The record files in the 1.1 layout before stamping (what an interrupted run may leave):
    // objects.pim under the 1.0 signature, the others under "QX010" and a sixth byte of 1.
    std::map<std::string, ByteVector> convertedUnsigned;
};

SampleDirectory MakeSampleDirectory(const SampleCounts& counts);

// Writes every input file into dir (which is emptied first).
void WriteSampleInput(const SampleDirectory& sample, const std::filesystem::path& dir);
// The names and contents of the files in dir.
std::map<std::string, ByteVector> ReadDirectory(const std::filesystem::path& dir);

}  // namespace vtlconv1::testing
