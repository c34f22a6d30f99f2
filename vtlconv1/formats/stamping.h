// Signature stamping: every data file of the directory goes from "QX010" to "QX011".
//
// objects.pim is the directory's own mark of format: as long as it carries the 1.0 signature,
// the directory is taken as one that still needs converting. So the walk passes it over and
// StampObjectsFile gives it the 1.1 signature once link repair, the last step that changes
// data, is done. A run stopped or killed before that point leaves a directory that a new run
// takes up again.
#pragma once

#include <string_view>

#include "vtlconv1/formats/result_codes.h"
#include "vtlconv1/formats/step_context.h"

namespace vtlconv1 {

inline constexpr std::string_view kLocalDictionaryName = "LOCAL.DIC";
inline constexpr std::string_view kObjectsFileName = "objects.pim";

// Stamps every plain file of dir but objects.pim, in listing order; writes each examined
// file's name into the context's messageFileName. objects.pim counts as stamped (CV_OK) in
// the walk's result.
StepResult StampDirectory(std::string_view dir, StepContext& context);

// Stamps the one file at path (dir + its name).
StepResult StampFile(std::string_view dir, std::string_view path);

// Stamps dir + "objects.pim"; writes its name into messageFileName.
StepResult StampObjectsFile(std::string_view dir, StepContext& context);

}  // namespace vtlconv1
