// The FAT reader on arbitrary images: hostile boot sectors, FATs and directories.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/platform_dos_image/walk_volume.h"
#include "platform/dos/image/fat_volume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dos::image;
    const auto* bytes = reinterpret_cast<const std::byte*>(data);
    std::vector<std::byte> image(bytes, bytes + size);
    // The last sector, when there is one past the boot sector, is marked unreadable.
    std::vector<uint32_t> bad;
    if (size >= 1024 && (data[size - 1] & 1) != 0) {
        bad.push_back(static_cast<uint32_t>(size / 512 - 1));
    }
    std::string why;
    std::unique_ptr<FatVolume> volume =
        FatVolume::Open(DiskImage::FromBytes(std::move(image), bad), why);
    if (volume) {
        std::vector<std::string> path;
        fuzzing::WalkBudget budget;
        fuzzing::WalkVolume(*volume, path, budget);
        (void)volume->FreeBytes();
    }
    return 0;
}
