// Conversion of one image file from the old planar form to the new bitmap form, in place.
#pragma once

#include <cstdint>
#include <functional>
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

// Where a staged conversion builds its new image: a temporary file made new and empty, or
// (rewrite) a file of the program's that is written over from its start and cut where the new
// image ends, whose space the new image then takes.
struct TemporaryFile {
    std::string path;
    bool rewrite = false;
};
// Chooses the temporary file of an image file of imageLength bytes (-1 when not known), once
// the image file is open.
using ChooseTemporary = std::function<TemporaryFile(int64_t imageLength)>;

// StageImageFile with the temporary file chosen for the image. A file to rewrite that needs no
// conversion stays as it was (0).
int StageImageFile(std::string_view imagePath, const ChooseTemporary& chooseTemporary,
                   const MessageReporter& report, uint64_t memoryAvailable, StagedImage& staged);

// The second step: writes the staged image through (unless flushed says it has been), closes it
// and gives it the image file's name. Returns 1, or -1 after a failure, when the message has been
// shown, the temporary file is deleted and the image file is unchanged. With replaced, the old
// image file is held there until it releases it.
// With kept as well, the old image file is kept for its space where it can be (see
// dos::Replace): it then stands under the temporary file's name, and kept is true.
int PlaceImageFile(StagedImage& staged, const MessageReporter& report, bool flushed,
                   dos::HeldFiles* replaced = nullptr, bool* kept = nullptr);

}  // namespace vtlimage
