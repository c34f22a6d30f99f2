// Walks every directory and reads every file of a volume, bounded in depth, in count and in the
// bytes read (a file's declared size says nothing of what it holds), as the image drives would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/image/volume.h"

namespace dos::image::fuzzing {

struct WalkBudget {
    int entries = 2000;
    uint64_t bytes = uint64_t{1} << 20;  // read in all
};

inline void WalkVolume(const Volume& volume, std::vector<std::string>& path, WalkBudget& budget) {
    std::vector<VolumeEntry> entries;
    if (path.size() > 8 || volume.List(path, entries) != VolumeStatus::Ok) {
        return;
    }
    std::vector<std::byte> buffer(4096);
    for (const VolumeEntry& e : entries) {
        if (--budget.entries < 0) {
            return;
        }
        path.push_back(e.name);
        VolumeEntry found;
        if (volume.Find(path, found) == VolumeStatus::Ok) {
            if (found.isDirectory()) {
                WalkVolume(volume, path, budget);
            } else {
                VolumeFile file = volume.OpenFile(found);
                for (uint64_t at = 0; at < found.size && budget.bytes >= buffer.size();
                     at += buffer.size()) {
                    budget.bytes -= buffer.size();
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
