/*
 * Builds the drive configuration of a set from its sources, keeping their order, since that order
 * is the order of the diskettes. A host directory is one diskette; any other source is expanded
 * into its media. The path list and the media list grow in step, one entry each for a diskette.
 */
#include "tools/vtlextract/set_sources.h"

#include <system_error>

#include "platform/dos/image/diskette_source.h"
#include "tools/vtlextract/set_reading.h"

namespace vtlextract {

std::optional<dos::Config> SetDrives(const std::vector<std::string>& sources,
                                     const std::filesystem::path& staging, std::string& why) {
    dos::DiskettesConfig diskettes;
    for (const std::string& source : sources) {
        std::error_code ec;
        const std::filesystem::path path = std::filesystem::absolute(source, ec).lexically_normal();
        if (std::filesystem::is_directory(path, ec)) {
            diskettes.diskettes.push_back(path);
            diskettes.media.push_back({dos::image::DisketteMedium::Kind::Directory, path, ""});
            continue;
        }
        std::optional<std::vector<dos::image::DisketteMedium>> found =
            dos::image::ExpandDisketteSource(path, why);
        if (!found) {
            // The source is named as the caller gave it, not by its absolute path.
            why = source + ": " + why;
            return std::nullopt;
        }
        for (dos::image::DisketteMedium& m : *found) {
            diskettes.diskettes.push_back(m.path);
            diskettes.media.push_back(std::move(m));
        }
    }
    // Covers an empty source list and sources that expanded to no medium.
    if (diskettes.diskettes.empty()) {
        why = "no diskette given";
        return std::nullopt;
    }
    dos::Config config;
    config.floppies[kSetDrive] = std::move(diskettes);
    config.drives[kStagingDrive] = staging;
    return config;
}

}  // namespace vtlextract
