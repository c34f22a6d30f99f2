// The diskettes of a set from the sources given for it, in order, as --floppy takes them: host
// directories, diskette images, container images, archives of images or of files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

namespace vtlextract {

// The drive configuration of the set on drive A: and the staging directory on drive C:;
// nullopt with why when a source is none of the kinds or cannot be read.
std::optional<dos::Config> SetDrives(const std::vector<std::string>& sources,
                                     const std::filesystem::path& staging, std::string& why);

}  // namespace vtlextract
