#include "platform/dos/image/container_image.h"

#include <libdsk.h>

#include <mutex>
#include <vector>

namespace dos::image {

namespace {

// libdsk reports progress on the terminal unless told otherwise.
void Silent(const char*) {}
void SilentEnd() {}

void SilenceLibdsk() {
    static std::once_flag once;
    std::call_once(once, [] { dsk_reportfunc_set(Silent, SilentEnd); });
}

// Closes a libdsk driver on every way out.
struct Driver {
    DSK_PDRIVER handle = nullptr;
    ~Driver() {
        if (handle != nullptr) {
            dsk_close(&handle);
        }
    }
};

const char* DriverName(ContainerKind kind) {
    switch (kind) {
        case ContainerKind::ImageDisk:
            return "imd";
        case ContainerKind::TeleDisk:
            return "tele";
        case ContainerKind::CopyQm:
            return "copyqm";
        case ContainerKind::None:
            break;
    }
    return nullptr;
}

}  // namespace

ContainerKind DetectContainer(std::span<const std::byte> head) {
    auto at = [&](std::size_t i) { return i < head.size() ? std::to_integer<int>(head[i]) : -1; };
    if (at(0) == 'I' && at(1) == 'M' && at(2) == 'D' && at(3) == ' ') {
        return ContainerKind::ImageDisk;
    }
    if ((at(0) == 'T' && at(1) == 'D' && at(2) == 0) ||
        (at(0) == 't' && at(1) == 'd' && at(2) == 0)) {
        return ContainerKind::TeleDisk;
    }
    if (at(0) == 'C' && at(1) == 'Q' && at(2) == 0x14) {
        return ContainerKind::CopyQm;
    }
    return ContainerKind::None;
}

const char* ContainerName(ContainerKind kind) {
    switch (kind) {
        case ContainerKind::ImageDisk:
            return "ImageDisk";
        case ContainerKind::TeleDisk:
            return "TeleDisk";
        case ContainerKind::CopyQm:
            return "CopyQM";
        case ContainerKind::None:
            break;
    }
    return "raw";
}

std::optional<DiskImage> ReadContainerImage(const std::filesystem::path& path, ContainerKind kind,
                                            std::string& why) {
    const char* driver = DriverName(kind);
    if (driver == nullptr) {
        why = "not a disk image container";
        return std::nullopt;
    }
    SilenceLibdsk();
    Driver disk;
    dsk_err_t err = dsk_open(&disk.handle, path.c_str(), driver, nullptr);
    if (err != DSK_ERR_OK) {
        why = std::string("the ") + ContainerName(kind) + " image cannot be read (" +
              dsk_strerror(err) + ")";
        return std::nullopt;
    }
    DSK_GEOMETRY geom{};
    err = dsk_getgeom(disk.handle, &geom);
    if (err != DSK_ERR_OK) {
        why = std::string("the geometry of the ") + ContainerName(kind) +
              " image cannot be found (" + dsk_strerror(err) + ")";
        return std::nullopt;
    }
    uint64_t sectors = uint64_t{geom.dg_cylinders} * geom.dg_heads * geom.dg_sectors;
    if (geom.dg_secsize < 128 || geom.dg_secsize > 8192 || sectors == 0 ||
        sectors * geom.dg_secsize > kMaxImageBytes) {
        why = std::string("the ") + ContainerName(kind) + " image has a geometry no diskette had";
        return std::nullopt;
    }
    std::vector<std::byte> bytes(sectors * geom.dg_secsize);
    std::vector<uint32_t> bad;
    for (uint64_t s = 0; s < sectors; ++s) {
        std::byte* where = bytes.data() + s * geom.dg_secsize;
        if (dsk_lread(disk.handle, &geom, where, static_cast<dsk_lsect_t>(s)) != DSK_ERR_OK) {
            bad.push_back(static_cast<uint32_t>(s));
        }
    }
    if (bad.size() == sectors) {
        why = std::string("no sector of the ") + ContainerName(kind) + " image can be read";
        return std::nullopt;
    }
    return DiskImage::FromBytes(std::move(bytes), std::move(bad),
                                static_cast<uint32_t>(geom.dg_secsize));
}

}  // namespace dos::image
