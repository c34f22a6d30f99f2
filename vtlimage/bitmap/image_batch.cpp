#include "vtlimage/bitmap/image_batch.h"

#include <algorithm>
#include <cstdint>
#include <string>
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
// The walk deletes temporary files that a killed run left when it starts.
//
// The rename exchanges the names where it can, so that the old image stays under the temporary
// name, and a later new image is written over its space. That happens only after the
// directories of the exchanges have been written through to the disk: until then a crash of the
// machine could bring back the old name of an exchanged old image, and writing over it could
// leave an image that is neither old nor new. The old images that are not kept so give their
// space back in the background, which touches no name; a kill then only lets the host give it
// back at once.
//
// Failures are reported as one conversion after another reports them: a failing image is
// converted again on its own after the images before it have been committed, so that its
// message (or the message of an earlier image whose commit failed) is the one the walk would
// have shown, with the images before it converted.

namespace vtlimage {

namespace {

// The directory that holds a file's path, as a path of its own.
std::string DirectoryOf(std::string_view path) {
    const std::size_t at = path.find_last_of("\\/");
    if (at == std::string_view::npos) {
        const std::size_t colon = path.find(':');
        return std::string(path.substr(0, colon == std::string_view::npos ? 0 : colon + 1)) + ".";
    }
    if (at == 0 || path[at - 1] == ':') {
        return std::string(path.substr(0, at + 1));  // a root
    }
    return std::string(path.substr(0, at));
}

}  // namespace

std::vector<dos::Handle> ImageBatch::TemporaryHandles(const std::vector<Pending>& images) {
    std::vector<dos::Handle> handles;
    handles.reserve(images.size());
    for (const Pending& pending : images) {
        handles.push_back(pending.image.temporary.get());
    }
    return handles;
}

ImageBatch::ImageBatch(std::vector<std::string> temporaryPaths, MessageReporter report)
    : temporaryPaths_(std::move(temporaryPaths)),
      slots_(temporaryPaths_.size()),
      half_(temporaryPaths_.size() >= 2 ? temporaryPaths_.size() / 2 : temporaryPaths_.size()),
      report_(std::move(report)) {
    pending_.reserve(half_);
    flushing_.reserve(half_);
}

ImageBatch::~ImageBatch() {
    flush_.Wait();
    Discard(flushing_);
    Discard(pending_);
    ReleaseSpares();
}

void ImageBatch::ReleaseSpares() {
    // Their space is given back side by side.
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
        if (slots_[slot].spare && !slots_[slot].used) {
            dos::Remove(temporaryPaths_[slot], replaced_);
            slots_[slot] = Slot{};
        }
    }
    replaced_.ReleaseTogether();
}

void ImageBatch::Free(std::size_t slot) {
    dos::Remove(temporaryPaths_[slot]);
    slots_[slot] = Slot{};
}

void ImageBatch::Discard(std::vector<Pending>& images) {
    for (Pending& pending : images) {
        pending.image.temporary.reset();
        Free(pending.slot);
    }
    images.clear();
}

TemporaryFile ImageBatch::Choose(int64_t imageLength, std::size_t& slot) {
    // The half holds fewer converted images than slots, so one is not in use.
    const std::size_t first = first_ ? 0 : half_;
    std::size_t chosen = slots_.size();
    uint64_t distance = UINT64_MAX;
    for (std::size_t i = first; i < first + half_; ++i) {
        const Slot& s = slots_[i];
        if (s.used) {
            continue;
        }
        if (!s.spare) {
            if (chosen == slots_.size()) {
                chosen = i;  // a free one, while no spare is found
            }
            continue;
        }
        const uint64_t d = s.length > imageLength ? static_cast<uint64_t>(s.length - imageLength)
                                                  : static_cast<uint64_t>(imageLength - s.length);
        if (distance == UINT64_MAX || d < distance) {
            chosen = i;
            distance = d;
        }
    }
    slot = chosen;
    return TemporaryFile{temporaryPaths_[chosen], slots_[chosen].spare};
}

int ImageBatch::Stage(std::string_view imagePath, uint64_t memoryAvailable,
                      const MessageReporter& report, std::function<void()> showImage) {
    Pending pending{StagedImage{}, std::move(showImage)};
    bool chosen = false;  // an image that cannot be opened never gets a temporary file
    bool rewrite = false;
    const auto choose = [&](int64_t imageLength) {
        pending.imageLength = imageLength;
        TemporaryFile temporary = Choose(imageLength, pending.slot);
        chosen = true;
        rewrite = temporary.rewrite;
        return temporary;
    };
    const int result = StageImageFile(imagePath, choose, report, memoryAvailable, pending.image);
    if (!chosen) {
        return result;
    }
    if (result == 0 && done_) {
        done_(imagePath, pending.imageLength, pending.imageLength, false);
    }
    if (result == 1) {
        slots_[pending.slot].used = true;
        pending.newLength = dos::Length(pending.image.temporary.get());
        // The disk may take the file while the next images are converted.
        dos::StartFlush(pending.image.temporary.get());
        pending_.push_back(std::move(pending));
    } else if (result < 0 || !rewrite) {
        slots_[pending.slot] = Slot{};  // its temporary file was deleted (or never made)
    }
    return result;
}

int ImageBatch::Convert(std::string_view imagePath, uint64_t memoryAvailable,
                        std::function<void()> showImage) {
    int result = 0;
    const bool spares =
        std::any_of(slots_.begin(), slots_.end(), [](const Slot& slot) { return slot.spare; });
    if (pending_.empty() && flushing_.empty() && !spares) {
        result = Stage(imagePath, memoryAvailable, report_, std::move(showImage));
    } else {
        // The message of a failure waits: the image may fail only because of the images staged
        // before it or the old images kept (the disk space or the files they hold).
        bool failed = false;
        const MessageReporter hold = [&failed](int, std::string_view) { failed = true; };
        result = Stage(imagePath, memoryAvailable, hold, showImage);
        if (failed) {
            if (!Commit()) {
                return -1;
            }
            ReleaseSpares();
            result = Stage(imagePath, memoryAvailable, report_, std::move(showImage));
        }
    }
    if (result != 1 || pending_.size() < half_) {
        return result;
    }
    if (half_ == temporaryPaths_.size()) {
        return Commit() ? result : -1;  // one half: committed at once
    }
    // The half is full: once the one before it is written through, this one's writing through
    // starts, and the one before it is placed meanwhile.
    const bool flushed = flush_.Wait();
    dos::PendingFlush next = dos::StartFlushTogether(TemporaryHandles(pending_));
    if (!flushing_.empty() && !Place(flushing_, flushed)) {
        next.Wait();
        Discard(pending_);
        return -1;
    }
    flush_ = std::move(next);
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
    return Place(pending_, dos::FlushTogether(TemporaryHandles(pending_)));
}

bool ImageBatch::Place(std::vector<Pending>& images, bool flushed) {
    // When writing them through together failed, each is written through on its own again, so
    // that the first that fails is known and the images before it are converted.
    bool ok = true;
    std::vector<const Pending*> keptImages;  // whose old image stands under the temporary name
    for (Pending& pending : images) {
        if (!ok) {
            pending.image.temporary.reset();
            Free(pending.slot);
            continue;
        }
        const MessageReporter report = [&](int n, std::string_view text) {
            if (pending.showImage) {
                pending.showImage();
            }
            report_(n, text);
        };
        bool kept = false;
        ok = PlaceImageFile(pending.image, report, flushed, &replaced_, &kept) == 1;
        slots_[pending.slot] = Slot{};
        if (ok && done_) {
            done_(pending.image.imagePath, pending.imageLength, pending.newLength, true);
        }
        if (ok && kept) {
            keptImages.push_back(&pending);
        }
    }
    Settle(keptImages);
    images.clear();
    // The space of the old images goes back to the host while the next images are converted.
    replaced_.ReleaseInBackground();
    return ok;
}

void ImageBatch::Settle(const std::vector<const Pending*>& kept) {
    std::vector<std::string> directories;
    for (const Pending* pending : kept) {
        for (std::string_view path : {std::string_view(pending->image.imagePath),
                                      std::string_view(temporaryPaths_[pending->slot])}) {
            std::string directory = DirectoryOf(path);
            if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
                directories.push_back(std::move(directory));
            }
        }
    }
    bool settled = true;
    for (const std::string& directory : directories) {
        settled = dos::FlushDirectory(directory) && settled;
    }
    for (const Pending* pending : kept) {
        if (settled) {
            slots_[pending->slot] = Slot{.spare = true, .length = pending->imageLength};
        } else {
            Free(pending->slot);  // an old image that a crash might bring back is not written over
        }
    }
}

}  // namespace vtlimage
