// Conversion of one image file from the old planar form to the new bitmap form, in place.
#pragma once

#include <cstdint>
#include <string_view>

#include "vtlimage/bitmap/message_reporter.h"

namespace vtlimage {

// Converts the image file, building the new image in the temporary file, which then replaces
// the image file whole. Returns 1 when the image was converted, 0 when it needs no conversion
// (form 1 or 2; nothing changes) and -1 after a failure, when the message has been shown, both
// files are closed, the temporary file is deleted and the image file is unchanged.
// memoryAvailable is the room of the program's memory: blocks that would take more at once
// cannot be had.
int ConvertImageFile(std::string_view imagePath, std::string_view temporaryPath,
                     const MessageReporter& report, uint64_t memoryAvailable = UINT64_MAX);

}  // namespace vtlimage
