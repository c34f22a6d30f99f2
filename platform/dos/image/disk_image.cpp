/*
 * Loads a raw image or block device whole into memory and answers which of its bytes can be used.
 * ReadRawImage opens the path, finds the length by file type, reads it piece by piece and hands
 * the buffer to FromBytes, which makes it shared and immutable. Readable then checks a byte range
 * against the image's end and its sorted list of bad sectors; callers need that check before they
 * index bytes().
 */
#include "platform/dos/image/disk_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dos::image {

DiskImage DiskImage::FromBytes(std::vector<std::byte> bytes, std::vector<uint32_t> badSectors,
                               uint32_t sectorSize) {
    DiskImage image;
    auto owned = std::make_shared<const std::vector<std::byte>>(std::move(bytes));
    // The span points into the shared vector on the heap, so it stays valid when the image is
    // copied or owned_ moves.
    image.bytes_ = std::span<const std::byte>(*owned);
    image.owned_ = std::move(owned);
    // Readable's binary search needs ascending order.
    std::sort(badSectors.begin(), badSectors.end());
    image.badSectors_ = std::move(badSectors);
    // Readable divides by this size, so zero must not get through.
    image.badSectorSize_ = sectorSize == 0 ? 512 : sectorSize;
    return image;
}

bool DiskImage::Readable(uint64_t offset, uint64_t length) const {
    // Subtracting from the size, rather than adding offset and length, cannot overflow.
    if (offset > bytes_.size() || length > bytes_.size() - offset) {
        return false;
    }
    if (badSectors_.empty() || length == 0) {
        return true;
    }
    uint64_t first = offset / badSectorSize_;
    // With 512-byte sectors, offset 1000 and length 100 touch sectors 1 to 2 (1099 / 512).
    uint64_t last = (offset + length - 1) / badSectorSize_;
    // In a sorted list, the first bad sector not below the range decides for the rest.
    auto it = std::lower_bound(badSectors_.begin(), badSectors_.end(), first);
    return it == badSectors_.end() || *it > last;
}

namespace {

// Closes a descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

}  // namespace

std::optional<DiskImage> ReadRawImage(const std::filesystem::path& path, std::string& why) {
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    uint64_t length = 0;
    if (S_ISREG(st.st_mode)) {
        length = static_cast<uint64_t>(st.st_size);
    } else if (S_ISBLK(st.st_mode)) {
        // st_size does not give a block device's capacity; seeking to its end does.
        off_t end = ::lseek(file.fd, 0, SEEK_END);
        if (end < 0) {
            why = std::strerror(errno);
            return std::nullopt;
        }
        length = static_cast<uint64_t>(end);
    } else {
        why = "not a file or a block device";
        return std::nullopt;
    }
    if (length == 0) {
        why = "the image is empty";
        return std::nullopt;
    }
    if (length > kMaxImageBytes) {
        why = "the image is larger than 512 MB";
        return std::nullopt;
    }
    std::vector<std::byte> bytes(length);
    uint64_t done = 0;
    while (done < length) {
        ssize_t n = ::pread(file.fd, bytes.data() + done, length - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            why = std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0) {
            break;  // cut short while being read: what was there is the image
        }
        done += static_cast<uint64_t>(n);
    }
    bytes.resize(done);
    return DiskImage::FromBytes(std::move(bytes));
}

}  // namespace dos::image
