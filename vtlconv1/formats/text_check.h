// The integrity check of the MED text files that the 1.1 objects.pim calls for. It never
// writes; its memory comes from the global heap, taken only while needed.
#pragma once

#include <cstdint>
#include <string_view>

#include "vtlconv1/formats/result_codes.h"
#include "vtlconv1/formats/step_context.h"

namespace vtlconv1 {

// Checks every MED file of every live object. Keeps the name of the file it reads in the
// context's messageFileName.
StepResult CheckTextFiles(std::string_view dir, StepContext& context);

// Checks "E%05d%02d.MED" of object n and field f, whose object has entryCount c.
StepResult CheckTextFile(std::string_view dir, long n, int f, uint16_t c, StepContext& context);

}  // namespace vtlconv1
