// The files of an archive taken as a diskette's contents: a read-only tree held in memory.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/image/volume.h"

namespace dos::image {

struct TreeFile {
    std::string path;  // '/' separators, relative to the diskette's root
    bool directory = false;
    std::time_t mtime = 0;
    std::vector<std::byte> data;
};

class TreeVolume final : public Volume {
  public:
    // Builds the tree; a path with an empty, "." or ".." component is left out.
    explicit TreeVolume(std::vector<TreeFile> files, std::string label = {});

    const std::string& label() const override { return label_; }
    VolumeStatus List(std::span<const std::string> directory,
                      std::vector<VolumeEntry>& out) const override;
    VolumeStatus Find(std::span<const std::string> path, VolumeEntry& out) const override;
    VolumeFile OpenFile(const VolumeEntry& entry) const override;
    std::optional<std::size_t> Read(const VolumeFile& file, uint64_t offset,
                                    std::span<std::byte> out) const override;
    uint64_t FreeBytes() const override { return 0; }

  private:
    struct Node {
        VolumeEntry entry;
        std::vector<uint32_t> children;
        std::vector<std::byte> data;
    };
    uint32_t Child(uint32_t dir, const std::string& name) const;  // 0: none
    uint32_t AddPath(const std::vector<std::string>& parts, bool directory, std::time_t mtime);

    std::vector<Node> nodes_;  // nodes_[0] is the root
    std::string label_;
};

}  // namespace dos::image
