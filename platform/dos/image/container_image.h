// Disk images in the container formats of the disk-copy tools of the diskette era (ImageDisk,
// TeleDisk, CopyQM), decoded through libdsk into a whole image, sector by sector, in a confined
// child process; sectors the container holds no good data for are marked unreadable.
#pragma once

#include <cstdint>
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

// The most a container may decode to: the largest standard diskette (2.88M) with room for extra
// tracks and larger sectors.
inline constexpr uint64_t kMaxContainerImageBytes = uint64_t{5760} * 512 + (uint64_t{1} << 20);

// Decodes the container open as `fd` (read from its start), which the decoder opens again by
// `path` (the file's own; empty: through /proc/self/fd, for a file without a name). nullopt with
// the reason when it cannot be read; "the ... image is damaged" when its decoder failed or was
// stopped.
std::optional<DiskImage> ReadContainerImage(int fd, ContainerKind kind, std::string& why,
                                            const std::filesystem::path& path = {});

// Opens a container file and decodes it, of whichever kind its first bytes say.
std::optional<DiskImage> ReadContainerFile(const std::filesystem::path& path, std::string& why);

}  // namespace dos::image
