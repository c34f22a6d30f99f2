// A drive over a diskette image: the files of a read-only volume (a FAT file system read from
// a raw image, a container image or an archive member, or the files of an archive), found
// without regard to case. Nothing on it can be changed: every change fails with the DOS
// write-protect error. Private to platform/dos.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dos/image/volume.h"

namespace dos::detail {

// What a path names on an image drive.
struct ImageEntry {
    std::vector<std::string> parts;  // the components, existing ones in their stored spelling
    image::VolumeEntry entry;        // the entry itself, when it exists
    bool exists = false;
    bool parentExists = false;
    bool damaged = false;  // a directory on the way cannot be read
};

class ImageDrive {
  public:
    // name: how messages name the medium (its file, and member).
    ImageDrive(std::shared_ptr<const image::Volume> volume, std::string name)
        : volume_(std::move(volume)), name_(std::move(name)) {}

    const image::Volume& volume() const { return *volume_; }
    std::shared_ptr<const image::Volume> shared() const { return volume_; }
    const std::string& name() const { return name_; }
    const std::string& label() const { return volume_->label(); }

    ImageEntry Locate(const std::vector<std::string>& parts) const;

  private:
    std::shared_ptr<const image::Volume> volume_;
    std::string name_;
};

}  // namespace dos::detail
