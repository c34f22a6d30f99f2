#include "platform/dos/image/container_image.h"

#include <fcntl.h>
#include <libdsk.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/dos/image/confined_child.h"

namespace dos::image {

namespace {

// libdsk reports progress on the terminal unless told otherwise.
void Silent(const char*) {}
void SilentEnd() {}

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

void SilenceLibdsk() {
    static std::once_flag once;
    std::call_once(once, [] { dsk_reportfunc_set(Silent, SilentEnd); });
}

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

namespace {

// The decoded sectors of a container, as the child process hands them back.
struct Decoded {
    uint32_t sectorSize = 0;
    std::vector<uint32_t> bad;
    std::vector<std::byte> bytes;
};

std::optional<Decoded> Decode(const char* path, ContainerKind kind, std::string& why) {
    const char* driver = DriverName(kind);
    if (driver == nullptr) {
        why = "not a disk image container";
        return std::nullopt;
    }
    Driver disk;
    dsk_err_t err = dsk_open(&disk.handle, path, driver, nullptr);
    if (err != DSK_ERR_OK) {
        // A "system error" of libdsk's is most often a read that found the file's end (which
        // sets no errno): the host's last error would be one of libdsk's own attempts.
        why = std::string("the ") + ContainerName(kind) + " image cannot be read (" +
              (err == DSK_ERR_SYSERR ? "it is cut short, or a read of it failed"
                                     : dsk_strerror(err)) +
              ")";
        return std::nullopt;
    }
    // The container is open: what decodes its sectors opens nothing.
    if (!ForbidOpening()) {
        why = "the decoder cannot be confined";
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
        sectors * geom.dg_secsize > kMaxContainerImageBytes) {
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
    return Decoded{static_cast<uint32_t>(geom.dg_secsize), std::move(bad), std::move(bytes)};
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The child's side: decodes and writes a status byte, then either the reason or the sizes,
// the unreadable sectors and the bytes.
bool DecodeInChild(const char* path, int fd, ContainerKind kind) {
    std::string why;
    std::optional<Decoded> d = Decode(path, kind, why);
    if (!d) {
        uint8_t status = 1;
        uint32_t length = static_cast<uint32_t>(why.size());
        return WriteAll(fd, &status, 1) && WriteAll(fd, &length, sizeof length) &&
               WriteAll(fd, why.data(), length);
    }
    uint8_t status = 0;
    uint32_t badCount = static_cast<uint32_t>(d->bad.size());
    uint64_t byteCount = d->bytes.size();
    return WriteAll(fd, &status, 1) && WriteAll(fd, &d->sectorSize, sizeof d->sectorSize) &&
           WriteAll(fd, &badCount, sizeof badCount) && WriteAll(fd, &byteCount, sizeof byteCount) &&
           WriteAll(fd, d->bad.data(), badCount * sizeof(uint32_t)) &&
           WriteAll(fd, d->bytes.data(), byteCount);
}

template <typename T>
bool Take(std::span<const std::byte>& in, T& value) {
    if (in.size() < sizeof(T)) {
        return false;
    }
    std::memcpy(&value, in.data(), sizeof(T));
    in = in.subspan(sizeof(T));
    return true;
}

}  // namespace

// libdsk's readers of these containers are not safe against damaged files (faults, overflows
// and wild allocations have been seen): each container is decoded in a confined child process
// that hands the sectors back, so that a fault, a hang or a takeover there is a clear error of
// this image, with no way out of the child.
std::optional<DiskImage> ReadContainerImage(int fd, ContainerKind kind, std::string& why,
                                            const std::filesystem::path& path) {
    const std::string damaged = std::string("the ") + ContainerName(kind) + " image is damaged";
    if (DriverName(kind) == nullptr) {
        why = "not a disk image container";
        return std::nullopt;
    }
    ConfinedLimits limits;
    limits.memoryBytes = uint64_t{64} << 20;  // many times what a diskette needs
    limits.outputBytes = kMaxContainerImageBytes + kMaxContainerImageBytes / 128 * 4 + 64;
    ConfinedRun run = RunConfined(
        path.empty() ? "/proc/self/fd/" + std::to_string(fd) : path.string(), fd,
        [] {
            // libdsk reads its settings files once, on first use: before the child is confined.
            SilenceLibdsk();
            dsk_cchar_t name = nullptr;
            dsk_cchar_t description = nullptr;
            dg_stdformat(nullptr, FMT_180K, &name, &description);
        },
        [kind](const char* path, int out) { return DecodeInChild(path, out, kind); }, limits);
    if (run.end == ConfinedRun::End::NotStarted) {
        why = run.why;
        return std::nullopt;
    }
    if (run.end != ConfinedRun::End::Finished) {
        why = damaged + (run.end == ConfinedRun::End::Stopped ? " (its reader failed)" : "");
        return std::nullopt;
    }
    std::span<const std::byte> in(run.output);
    uint8_t code = 0;
    if (!Take(in, code)) {
        why = damaged;
        return std::nullopt;
    }
    if (code != 0) {
        uint32_t length = 0;
        if (!Take(in, length) || in.size() < length) {
            why = damaged;
            return std::nullopt;
        }
        why.assign(reinterpret_cast<const char*>(in.data()), length);
        return std::nullopt;
    }
    uint32_t sectorSize = 0;
    uint32_t badCount = 0;
    uint64_t byteCount = 0;
    if (!Take(in, sectorSize) || !Take(in, badCount) || !Take(in, byteCount) ||
        in.size() != uint64_t{badCount} * sizeof(uint32_t) + byteCount) {
        why = damaged;
        return std::nullopt;
    }
    std::vector<uint32_t> bad(badCount);
    if (badCount > 0) {
        std::memcpy(bad.data(), in.data(), badCount * sizeof(uint32_t));
        in = in.subspan(badCount * sizeof(uint32_t));
    }
    std::vector<std::byte> bytes(in.begin(), in.end());
    return DiskImage::FromBytes(std::move(bytes), std::move(bad), sectorSize);
}

std::optional<DiskImage> ReadContainerFile(const std::filesystem::path& path, std::string& why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    SharedFd file(fd);
    std::byte head[16] = {};
    ssize_t n = ::pread(fd, head, sizeof head, 0);
    if (n < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    ContainerKind kind =
        DetectContainer(std::span<const std::byte>(head, static_cast<std::size_t>(n)));
    if (kind == ContainerKind::None) {
        why = "not a disk image container";
        return std::nullopt;
    }
    return ReadContainerImage(fd, kind, why, path);
}

}  // namespace dos::image
