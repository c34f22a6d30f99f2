// Walks every directory and reads every file of a volume, bounded in depth and in count, as
// the image drives would.
#pragma once

#include <string>
#include <vector>

#include "platform/dos/image/volume.h"

namespace dos::image::fuzzing {

inline void WalkVolume(const Volume& volume, std::vector<std::string>& path, int& budget) {
    std::vector<VolumeEntry> entries;
    if (path.size() > 8 || volume.List(path, entries) != VolumeStatus::Ok) {
        return;
    }
    std::vector<std::byte> buffer(4096);
    for (const VolumeEntry& e : entries) {
        if (--budget < 0) {
            return;
        }
        path.push_back(e.name);
        VolumeEntry found;
        if (volume.Find(path, found) == VolumeStatus::Ok) {
            if (found.isDirectory()) {
                WalkVolume(volume, path, budget);
            } else {
                VolumeFile file = volume.OpenFile(found);
                for (uint64_t at = 0; at < found.size && at < (1u << 20); at += buffer.size()) {
                    if (!volume.Read(file, at, buffer)) {
                        break;
                    }
                }
            }
        }
        path.pop_back();
    }
}

}  // namespace dos::image::fuzzing
