// What a diskette given on the command line is: a host directory, a raw image (or a block
// device), a container image, or an archive that holds one image, several (the whole set, in
// natural name order) or the diskette's files. Decided by what the path is and what the file
// holds, never by its name.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/image/volume.h"

namespace dos::image {

struct DisketteMedium {
    enum class Kind { Directory, RawImage, Container, ArchiveImage, ArchiveFiles };
    Kind kind = Kind::Directory;
    std::filesystem::path path;  // the host directory or file
    std::string member;  // ArchiveImage: its member; ArchiveFiles: the folder that is the root
    // How messages name it: the path, and for a member of an archive "path:member".
    std::string Name() const;
};

// The diskettes one source stands for (one, or for an archive of images, several). nullopt with
// the reason when the source is none of the kinds above or cannot be read.
std::optional<std::vector<DisketteMedium>> ExpandDisketteSource(const std::filesystem::path& source,
                                                                std::string& why);

// Reads a medium that is not a directory into a volume. nullptr with the reason.
std::unique_ptr<Volume> OpenMedium(const DisketteMedium& medium, std::string& why);

// Whether a before b in natural order: runs of digits compared as numbers, the rest without
// regard to case ("DISK2" before "DISK10").
bool NaturalLess(const std::string& a, const std::string& b);

}  // namespace dos::image
