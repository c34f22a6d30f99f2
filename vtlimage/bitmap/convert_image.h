// Conversion of one image file from the old planar form to the new bitmap form, in place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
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

// ConvertImageFile in two steps, so that several new images can be written through together.
// A staged image: the new image, complete in its temporary file, which is still open; the image
// file is not touched yet.
struct StagedImage {
    std::string imagePath;
    std::string temporaryPath;
    dos::File temporary;
};

// The first step: builds the new image in the temporary file. Returns 1 when staged holds it,
// and otherwise what ConvertImageFile returns (0: needs no conversion, nothing changes and the
// temporary file is deleted; -1: failed, the message has been shown and the temporary file
// deleted).
int StageImageFile(std::string_view imagePath, std::string_view temporaryPath,
                   const MessageReporter& report, uint64_t memoryAvailable, StagedImage& staged);

// The second step: writes the staged image through (unless flushed says it has been), closes it
// and gives it the image file's name. Returns 1, or -1 after a failure, when the message has been
// shown, the temporary file is deleted and the image file is unchanged. With replaced, the old
// image file is held there until it releases it.
int PlaceImageFile(StagedImage& staged, const MessageReporter& report, bool flushed,
                   dos::HeldFiles* replaced = nullptr);

}  // namespace vtlimage
