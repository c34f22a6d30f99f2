#include "vtlimage/bitmap/image_batch.h"

#include <utility>

#include "platform/dos/dos.h"

// Why a batch is as safe as one conversion after another.
//
// One conversion writes the new image into its temporary file, writes that file through to the
// disk, and then renames it over the image file in one step: at every moment the image file is
// the old image or the whole new one, whether the program is killed or the machine stops.
//
// A batch keeps that order for each image, only sharing the slow middle step: the new images
// are written into temporary files of their own beside their old images (the image files are
// not touched), all of them are written through with one FlushTogether, and only then each is
// renamed over its image file, in the order of the walk. So a kill at any moment leaves every
// image old or new: before the renames every image is old; each rename replaces one old image
// by a whole new one. What a killed run leaves is a few temporary files, and old images that a
// run again converts (the new ones count as converted and are passed over): the run converges.
// The walk deletes temporary files that a killed run left when it starts. The old images, no
// longer named once renamed over, give their space back in the background afterwards, which
// touches no name; a kill then only lets the host give it back at once.
//
// Failures are reported as one conversion after another reports them: a failing image is
// converted again on its own after the images before it have been committed, so that its
// message (or the message of an earlier image whose commit failed) is the one the walk would
// have shown, with the images before it converted.

namespace vtlimage {

ImageBatch::ImageBatch(std::vector<std::string> temporaryPaths, MessageReporter report)
    : temporaryPaths_(std::move(temporaryPaths)), report_(std::move(report)) {
    pending_.reserve(temporaryPaths_.size());
}

ImageBatch::~ImageBatch() {
    for (Pending& pending : pending_) {
        pending.image.temporary.reset();
        dos::Remove(pending.image.temporaryPath);
    }
}

int ImageBatch::Stage(std::string_view imagePath, uint64_t memoryAvailable,
                      const MessageReporter& report, std::function<void()> showImage) {
    Pending pending{StagedImage{}, std::move(showImage)};
    const int result = StageImageFile(imagePath, temporaryPaths_[pending_.size()], report,
                                      memoryAvailable, pending.image);
    if (result == 1) {
        // The disk may take the file while the next images are converted.
        dos::StartFlush(pending.image.temporary.get());
        pending_.push_back(std::move(pending));
    }
    return result;
}

int ImageBatch::Convert(std::string_view imagePath, uint64_t memoryAvailable,
                        std::function<void()> showImage) {
    int result = 0;
    if (pending_.empty()) {
        result = Stage(imagePath, memoryAvailable, report_, std::move(showImage));
    } else {
        // The message of a failure waits: the image may fail only because of the images staged
        // before it (the disk space they hold).
        bool failed = false;
        const MessageReporter hold = [&failed](int, std::string_view) { failed = true; };
        result = Stage(imagePath, memoryAvailable, hold, showImage);
        if (failed) {
            if (!Commit()) {
                return -1;
            }
            result = Stage(imagePath, memoryAvailable, report_, std::move(showImage));
        }
    }
    if (result == 1 && pending_.size() == temporaryPaths_.size() && !Commit()) {
        return -1;
    }
    return result;
}

bool ImageBatch::Commit() {
    std::vector<dos::Handle> handles;
    handles.reserve(pending_.size());
    for (const Pending& pending : pending_) {
        handles.push_back(pending.image.temporary.get());
    }
    // When writing them through together fails, each is written through on its own again, so
    // that the first that fails is known and the images before it are converted.
    const bool flushed = dos::FlushTogether(handles);
    bool ok = true;
    for (Pending& pending : pending_) {
        if (!ok) {
            pending.image.temporary.reset();
            dos::Remove(pending.image.temporaryPath);
            continue;
        }
        const MessageReporter report = [&](int n, std::string_view text) {
            if (pending.showImage) {
                pending.showImage();
            }
            report_(n, text);
        };
        ok = PlaceImageFile(pending.image, report, flushed, &replaced_) == 1;
    }
    pending_.clear();
    // The space of the old images goes back to the host while the next images are converted.
    replaced_.ReleaseInBackground();
    return ok;
}

}  // namespace vtlimage
