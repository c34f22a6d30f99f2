// Disk images in the container formats of the disk-copy tools of the diskette era (ImageDisk,
// TeleDisk, CopyQM), decoded through libdsk into a whole image, sector by sector; sectors the
// container holds no good data for are marked unreadable.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/dos/image/disk_image.h"

namespace dos::image {

enum class ContainerKind { None, ImageDisk, TeleDisk, CopyQm };

// Keeps libdsk from reporting its progress on the terminal (it does unless told otherwise);
// every user of libdsk calls this first.
void SilenceLibdsk();

// The container a file is, from its first bytes.
ContainerKind DetectContainer(std::span<const std::byte> head);
const char* ContainerName(ContainerKind kind);

// Decodes a container file. nullopt with the reason when it cannot be read.
std::optional<DiskImage> ReadContainerImage(const std::filesystem::path& path, ContainerKind kind,
                                            std::string& why);

}  // namespace dos::image
