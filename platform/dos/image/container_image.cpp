#include "platform/dos/image/container_image.h"

#include <libdsk.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>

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

std::optional<Decoded> Decode(const std::filesystem::path& path, ContainerKind kind,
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
    return Decoded{static_cast<uint32_t>(geom.dg_secsize), std::move(bad), std::move(bytes)};
}

// How long a container may take to decode before it is taken as damaged.
inline constexpr int kDecodeMilliseconds = 60'000;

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
[[noreturn]] void DecodeInChild(int fd, const std::filesystem::path& path, ContainerKind kind) {
    // A fault ends the child at once: no handler of the parent's runs in it.
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        std::signal(signal, SIG_DFL);
    }
    std::string why;
    std::optional<Decoded> d = Decode(path, kind, why);
    bool ok = true;
    if (!d) {
        uint8_t status = 1;
        uint32_t length = static_cast<uint32_t>(why.size());
        ok = WriteAll(fd, &status, 1) && WriteAll(fd, &length, sizeof length) &&
             WriteAll(fd, why.data(), length);
    } else {
        uint8_t status = 0;
        uint32_t badCount = static_cast<uint32_t>(d->bad.size());
        uint64_t byteCount = d->bytes.size();
        ok = WriteAll(fd, &status, 1) && WriteAll(fd, &d->sectorSize, sizeof d->sectorSize) &&
             WriteAll(fd, &badCount, sizeof badCount) &&
             WriteAll(fd, &byteCount, sizeof byteCount) &&
             WriteAll(fd, d->bad.data(), badCount * sizeof(uint32_t)) &&
             WriteAll(fd, d->bytes.data(), byteCount);
    }
    ::_exit(ok ? 0 : 1);
}

// The parent's side: reads what the child wrote, up to the largest image and within the time
// allowed. false when the child went quiet for too long or wrote too much.
bool ReadFromChild(int fd, std::vector<std::byte>& out) {
    const uint64_t limit = kMaxImageBytes + (uint64_t{1} << 20);
    std::vector<std::byte> buffer(64 * 1024);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, kDecodeMilliseconds);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return true;
        }
        if (out.size() + static_cast<std::size_t>(n) > limit) {
            return false;
        }
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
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

// libdsk's readers of these containers are not safe against damaged files (a division by zero
// has been seen): each container is decoded in a child process that hands the sectors back, so
// that a fault or a hang there is a clear error of this image, not the end of the program.
std::optional<DiskImage> ReadContainerImage(const std::filesystem::path& path, ContainerKind kind,
                                            std::string& why) {
    const std::string damaged = std::string("the ") + ContainerName(kind) + " image is damaged";
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    pid_t child = ::fork();
    if (child < 0) {
        why = std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(fds[0]);
        DecodeInChild(fds[1], path, kind);
    }
    ::close(fds[1]);
    std::vector<std::byte> message;
    bool complete = ReadFromChild(fds[0], message);
    ::close(fds[0]);
    if (!complete) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = damaged + (WIFSIGNALED(status) ? " (its reader failed)" : "");
        return std::nullopt;
    }
    std::span<const std::byte> in(message);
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

}  // namespace dos::image
