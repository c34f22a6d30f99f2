// Conversions of several image files whose new images are written through to the disk together.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "vtlimage/bitmap/convert_image.h"
#include "vtlimage/bitmap/message_reporter.h"

namespace vtlimage {

class ImageBatch {
  public:
    // temporaryPaths: a temporary file for each image the batch holds at once, beside the
    // images; their files stay open until the batch is committed.
    ImageBatch(std::vector<std::string> temporaryPaths, MessageReporter report);
    // Deletes the temporary files of images not committed; their image files stay unchanged.
    ~ImageBatch();
    ImageBatch(const ImageBatch&) = delete;
    ImageBatch& operator=(const ImageBatch&) = delete;

    // Converts one image file as ConvertImageFile does and returns what it returns; the image
    // file takes its new form at the next Commit, which runs by itself when the batch is full.
    // A failure of the image shows the message ConvertImageFile would show after the images
    // before it were converted: those are committed first. showImage, when given, is called
    // before a message about this image that comes from a later Commit.
    int Convert(std::string_view imagePath, uint64_t memoryAvailable,
                std::function<void()> showImage = {});
    // Gives every image converted since the last Commit its new form. Returns false after a
    // failure, when its message has been shown: the images before it have their new form, it
    // and those after it are unchanged, and no temporary file is left.
    bool Commit();

  private:
    struct Pending {
        StagedImage image;
        std::function<void()> showImage;
    };
    int Stage(std::string_view imagePath, uint64_t memoryAvailable, const MessageReporter& report,
              std::function<void()> showImage);

    std::vector<std::string> temporaryPaths_;
    MessageReporter report_;
    std::vector<Pending> pending_;
    dos::HeldFiles replaced_;  // the old images of the last commit
};

}  // namespace vtlimage
