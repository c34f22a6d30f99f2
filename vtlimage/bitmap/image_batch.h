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
    // images; their files stay open until the batch is committed. With two or more, the images
    // go in two halves: while the new images of one half are written through to the disk, the
    // next images are converted into the other.
    ImageBatch(std::vector<std::string> temporaryPaths, MessageReporter report);
    // Deletes the temporary files of images not committed (their image files stay unchanged)
    // and the old image files kept for their space.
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
    // Called for each image as it takes its new form (converted) or is found to need no
    // conversion, with the lengths of its file before and after (-1 when not known).
    using ImageDone = std::function<void(std::string_view imagePath, int64_t before,
                                         int64_t after, bool converted)>;
    void SetImageDone(ImageDone done) { done_ = std::move(done); }
    // Gives every image converted since the last Commit its new form. Returns false after a
    // failure, when its message has been shown: the images before it have their new form, it
    // and those after it are unchanged, and no temporary file is left.
    bool Commit();

  private:
    struct Pending {
        StagedImage image;
        std::function<void()> showImage;
        std::size_t slot = 0;
        int64_t imageLength = -1;  // of the old image file
        int64_t newLength = -1;    // of the new image file
    };
    // What a temporary file holds between conversions. After its image has been committed, it
    // may hold the old image file, kept for its space: the next new image it takes is written
    // over that space, which on some hosts is far cheaper than giving the old image's space
    // back and taking new space. A slot is a spare only once the names of that commit stand on
    // the disk, so a spare may always be written over.
    struct Slot {
        bool used = false;   // the temporary file of an image converted and not committed
        bool spare = false;  // holds an old image file
        int64_t length = 0;  // the old image file's
    };
    int Stage(std::string_view imagePath, uint64_t memoryAvailable, const MessageReporter& report,
              std::function<void()> showImage);
    // The temporary file of the half being converted into for an image of imageLength bytes:
    // the spare of the nearest length, else a free one.
    TemporaryFile Choose(int64_t imageLength, std::size_t& slot);
    // Writes the names changed by placing the images whose old images were kept through to the
    // disk; then their slots are spares, or, when that fails, the old images go.
    void Settle(const std::vector<const Pending*>& kept);
    // Deletes the temporary file of a slot.
    void Free(std::size_t slot);
    // Deletes the old image files kept, giving their space back.
    void ReleaseSpares();
    // Gives the images of `images` their new forms, their data written through (flushed) or
    // not; false after a failure, as Commit. images is emptied.
    bool Place(std::vector<Pending>& images, bool flushed);
    // Finishes the half whose writing through goes on: false after a failure, as Commit.
    bool FinishFlushing();
    // Deletes the temporary files of images not committed.
    void Discard(std::vector<Pending>& images);
    // The open temporary files of images, to be written through together.
    static std::vector<dos::Handle> TemporaryHandles(const std::vector<Pending>& images);

    std::vector<std::string> temporaryPaths_;
    std::vector<Slot> slots_;
    std::size_t half_;  // the images converted before their writing through starts
    MessageReporter report_;
    ImageDone done_;
    std::vector<Pending> pending_;  // converted, in the half `first_` says
    bool first_ = true;
    std::vector<Pending> flushing_;  // converted, being written through
    dos::PendingFlush flush_;
    dos::HeldFiles replaced_;  // the old images of the last commit
};

}  // namespace vtlimage
