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
// not touched), all of them are written through together, and only then each is renamed over
// its image file, in the order of the walk. The images go in two halves: while one half is
// written through in the background, the next images are converted into the other; the first
// half's renames wait until its writing through has ended. So a kill at any moment leaves every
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
    : temporaryPaths_(std::move(temporaryPaths)),
      half_(temporaryPaths_.size() >= 2 ? temporaryPaths_.size() / 2 : temporaryPaths_.size()),
      report_(std::move(report)) {
    pending_.reserve(half_);
    flushing_.reserve(half_);
}

ImageBatch::~ImageBatch() {
    flush_.Wait();
    Discard(flushing_);
    Discard(pending_);
}

void ImageBatch::Discard(std::vector<Pending>& images) {
    for (Pending& pending : images) {
        pending.image.temporary.reset();
        dos::Remove(pending.image.temporaryPath);
    }
    images.clear();
}

int ImageBatch::Stage(std::string_view imagePath, uint64_t memoryAvailable,
                      const MessageReporter& report, std::function<void()> showImage) {
    Pending pending{StagedImage{}, std::move(showImage)};
    const std::size_t slot = (first_ ? 0 : half_) + pending_.size();
    const int result =
        StageImageFile(imagePath, temporaryPaths_[slot], report, memoryAvailable, pending.image);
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
    if (pending_.empty() && flushing_.empty()) {
        result = Stage(imagePath, memoryAvailable, report_, std::move(showImage));
    } else {
        // The message of a failure waits: the image may fail only because of the images staged
        // before it (the disk space or the files they hold).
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
    if (result != 1 || pending_.size() < half_) {
        return result;
    }
    if (half_ == temporaryPaths_.size()) {
        return Commit() ? result : -1;  // one half: committed at once
    }
    // The half is full: the one before it is finished, and this one's writing through starts.
    if (!FinishFlushing()) {
        Discard(pending_);
        return -1;
    }
    std::vector<dos::Handle> handles;
    handles.reserve(pending_.size());
    for (const Pending& pending : pending_) {
        handles.push_back(pending.image.temporary.get());
    }
    flush_ = dos::StartFlushTogether(handles);
    std::swap(flushing_, pending_);
    first_ = !first_;
    return result;
}

bool ImageBatch::FinishFlushing() {
    if (flushing_.empty()) {
        return true;
    }
    const bool flushed = flush_.Wait();
    return Place(flushing_, flushed);
}

bool ImageBatch::Commit() {
    if (!FinishFlushing()) {
        Discard(pending_);
        return false;
    }
    std::vector<dos::Handle> handles;
    handles.reserve(pending_.size());
    for (const Pending& pending : pending_) {
        handles.push_back(pending.image.temporary.get());
    }
    return Place(pending_, dos::FlushTogether(handles));
}

bool ImageBatch::Place(std::vector<Pending>& images, bool flushed) {
    // When writing them through together failed, each is written through on its own again, so
    // that the first that fails is known and the images before it are converted.
    bool ok = true;
    for (Pending& pending : images) {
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
    images.clear();
    // The space of the old images goes back to the host while the next images are converted.
    replaced_.ReleaseInBackground();
    return ok;
}

}  // namespace vtlimage
