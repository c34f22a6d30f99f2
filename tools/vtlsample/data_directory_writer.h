// Writes the data directory a sample description stands for, in data format 1.0: objects.pim
// with the categories and their fields, an entry file of items for each category, the texts of
// the text fields of several lines in MED files, the images in the old planar form, the
// calendar, report, import and transfer files, the links with their bitmaps, and LOCAL.DIC.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/vtlsample/sample_description.h"

namespace vtlsample {

// The files of the directory: DOS names and contents.
std::map<std::string, std::vector<uint8_t>> MakeDataFiles(const SampleData& data);

// Writes them into dir, which is made afresh. Throws std::runtime_error on a failure.
void WriteDataDirectory(const SampleData& data, const std::filesystem::path& dir);

}  // namespace vtlsample
