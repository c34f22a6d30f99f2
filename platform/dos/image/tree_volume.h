// The files of an archive taken as a diskette's contents: a read-only tree whose files' data
// lie in a store (the unlinked file the archive's members were unpacked into), found by an
// index of each directory's names.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos/image/disk_image.h"
#include "platform/dos/image/volume.h"

namespace dos::image {

struct TreeFile {
    std::string path;  // '/' separators, relative to the diskette's root
    bool directory = false;
    std::time_t mtime = 0;
    uint64_t offset = 0;  // where its data lie in the store
    uint64_t size = 0;
    std::string
        hardlink;  // a hard link: the path (as path is given) of the file it shares data with
};

// The most entries one directory holds, as on a FAT file system.
inline constexpr std::size_t kMaxTreeDirectoryEntries = 65536;

class TreeVolume final : public Volume {
  public:
    // Builds the tree; a path with an empty, "." or ".." component is left out, and a hard link
    // takes the data of the file it names (nothing when that is no file before it). nullptr with
    // the reason when a directory would hold more than kMaxTreeDirectoryEntries entries.
    static std::unique_ptr<TreeVolume> Build(std::vector<TreeFile> files, DiskImage store,
                                             std::string& why);

    const std::string& label() const override { return label_; }
    VolumeStatus List(std::span<const std::string> directory,
                      std::vector<VolumeEntry>& out) const override;
    VolumeStatus Find(std::span<const std::string> path, VolumeEntry& out) const override;
    VolumeFile OpenFile(const VolumeEntry& entry) const override;
    std::optional<std::size_t> Read(const VolumeFile& file, uint64_t offset,
                                    std::span<std::byte> out) const override;
    uint64_t FreeBytes() const override { return 0; }
    const std::string& problem() const override { return problem_; }

  private:
    struct Key {};

  public:
    TreeVolume(Key, DiskImage store) : store_(std::move(store)) {}

  private:
    struct Node {
        VolumeEntry entry;
        std::vector<uint32_t> children;                   // in the archive's order
        std::unordered_map<std::string, uint32_t> index;  // upper-case name -> child
        uint64_t offset = 0;
        uint64_t size = 0;
    };
    uint32_t Child(uint32_t dir, const std::string& name) const;  // 0: none
    // The node of a path, made where missing; 0 when it cannot be (a file on the way, or a
    // second member of that name), ~0u when a directory is full.
    uint32_t AddPath(const std::vector<std::string>& parts, bool directory, std::time_t mtime);

    DiskImage store_;
    std::vector<Node> nodes_;  // nodes_[0] is the root
    std::string label_;
    mutable std::string problem_;
};

}  // namespace dos::image
