// A FAT12 or FAT16 file system read from a disk image: its directories, its files' cluster
// chains and their bytes, its volume label and free space. Read only. Every structure is
// checked where it is used: a chain that runs past the FAT, loops or ends before its file does,
// a directory that contains itself, or a sector the image marks unreadable is a read error of
// the operation that touches it, never a fault, and its reason is kept for the message. The FAT
// and the root directory are held in memory (a few hundred KB at most); everything else is read
// from the image as it is needed, and a directory is read only up to the 65,536 entries that a
// FAT directory can hold.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/image/disk_image.h"
#include "platform/dos/image/fat_layout.h"
#include "platform/dos/image/volume.h"

namespace dos::image {

class FatVolume final : public Volume {
  public:
    // Reads the layout and checks that the FAT and the root directory can be read. nullopt with
    // the reason when the image is not a usable FAT12 or FAT16 file system.
    static std::unique_ptr<FatVolume> Open(DiskImage image, std::string& why);

    const FatLayout& layout() const { return layout_; }
    // The volume label: the root directory's label entry, else the boot sector's; may be empty.
    const std::string& label() const override { return label_; }

    // The files and subdirectories of a directory (components from the root; none for the
    // root), in the order they are stored; ".", "..", deleted entries, long-name pieces and the
    // label are left out.
    VolumeStatus List(std::span<const std::string> directory,
                      std::vector<VolumeEntry>& out) const override;
    // The entry a path names (components compared without regard to case). An empty path is
    // the root, reported as a directory entry with no name.
    VolumeStatus Find(std::span<const std::string> path, VolumeEntry& out) const override;
    // The file's chain for reading.
    VolumeFile OpenFile(const VolumeEntry& entry) const override;
    // Reads up to out.size() bytes at offset (clipped to the file's size). Returns the count,
    // or nullopt when a byte needed lies beyond the sound part of the chain or in an unreadable
    // sector.
    std::optional<std::size_t> Read(const VolumeFile& file, uint64_t offset,
                                    std::span<std::byte> out) const override;

    uint64_t FreeBytes() const override;
    const std::string& problem() const override { return problem_; }

  private:
    struct Key {};

  public:
    FatVolume(Key, DiskImage image, FatLayout layout) : image_(std::move(image)), layout_(layout) {}

  private:
    uint32_t NextCluster(uint32_t cluster) const;
    bool IsDataCluster(uint32_t cluster) const {
        return cluster >= 2 && cluster < layout_.clusterCount + 2;
    }
    bool IsEnd(uint32_t value) const;
    uint64_t ClusterOffset(uint32_t cluster) const {
        return layout_.dataOffset() + uint64_t{cluster - 2} * layout_.clusterBytes();
    }
    // The raw 32-byte entries of a directory given its first cluster (0: the root).
    // ReadError with the reason in why.
    VolumeStatus DirectoryBytes(uint32_t firstCluster, std::vector<std::byte>& out,
                                std::string& why) const;
    VolumeStatus ListCluster(uint32_t firstCluster, std::vector<VolumeEntry>& out,
                             std::string& why) const;
    // Keeps the reason of a read error and returns ReadError.
    VolumeStatus Damaged(std::string why) const;

    DiskImage image_;
    FatLayout layout_;
    std::vector<std::byte> fat_;   // the entries of the first FAT copy that can be read
    std::vector<std::byte> root_;  // the root directory's entries
    std::string label_;
    mutable std::string problem_;
};

}  // namespace dos::image
