// A drive over a diskette image: the files of a read-only volume (a FAT file system read from
// a raw image, a container image or an archive member, or the files of an archive), found
// without regard to case. Nothing on it can be changed: every change fails with the DOS
// write-protect error. Private to platform/dos.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dos/drive.h"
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

class ImageDrive final : public Drive {
  public:
    // name: how messages name the medium (its file, and member).
    ImageDrive(std::shared_ptr<const image::Volume> volume, std::string name)
        : volume_(std::move(volume)), name_(std::move(name)) {}

    const image::Volume& volume() const { return *volume_; }
    std::shared_ptr<const image::Volume> shared() const { return volume_; }
    const std::string& name() const { return name_; }
    const std::string& label() const { return volume_->label(); }

    ImageEntry Locate(const std::vector<std::string>& parts) const;

    // The file services' side: files open for reading only; every change is refused with the
    // write-protect error.
    bool Locate(const std::vector<std::string>& parts, Resolved& r) override;
    bool Writable() const override { return false; }
    bool Describe(const Resolved& r, EntryInfo& info) const override;
    bool CheckOpen(const Resolved& r, unsigned flags) const override;
    std::unique_ptr<DriveFile> OpenFile(FileSystem::Impl& fs, const Resolved& r,
                                        unsigned flags) override;
    bool MakeDirectory(const Resolved& r) override;
    bool RemoveDirectory(const Resolved& r) override;
    bool Remove(const Resolved& r, int64_t& freed) override;
    bool Rename(const Resolved& from, const Resolved& to, const std::string& name, bool replace,
                int64_t& replaced) override;
    bool SameEntry(const Resolved& a, const Resolved& b) const override;
    bool SetReadOnly(const Resolved& r, bool readOnly) override;
    bool Search(const Resolved& dir, std::string_view pattern, unsigned attrib,
                std::vector<FindData>& out) const override;
    std::optional<uint64_t> FreeBytes() override { return volume_->FreeBytes(); }
    std::string Label() const override { return label(); }

  private:
    std::shared_ptr<const image::Volume> volume_;
    std::string name_;
};

}  // namespace dos::detail
