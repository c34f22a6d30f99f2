/*
 * Serves byte ranges of an image from one of two stores, a shared buffer in memory or an open host
 * file, behind the same Read. FromBytes and FromFile set one store each, and ReadRawImage measures
 * a file before handing it to FromFile. Read asks Readable first, so the bounds and the list of
 * unreadable sectors hold for both stores.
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
    image.size_ = bytes.size();
    image.memory_ = std::make_shared<const std::vector<std::byte>>(std::move(bytes));
    std::sort(badSectors.begin(), badSectors.end());
    image.badSectors_ = std::move(badSectors);
    image.badSectorSize_ = sectorSize == 0 ? 512 : sectorSize;
    return image;
}

DiskImage DiskImage::FromFile(std::shared_ptr<const SharedFd> file, uint64_t size) {
    DiskImage image;
    image.file_ = std::move(file);
    image.size_ = size;
    return image;
}

bool DiskImage::Readable(uint64_t offset, uint64_t length) const {
    // Subtracting, instead of adding offset and length, keeps a huge length from wrapping around
    // and passing the check.
    if (offset > size_ || length > size_ - offset) {
        return false;
    }
    if (badSectors_.empty() || length == 0) {
        return true;
    }
    // With 512-byte sectors, offset 1000 and length 100 touch sectors 1 to 2 (1099 / 512). The
    // bisection needs the list sorted, as FromBytes leaves it; the first bad sector not below
    // first decides.
    uint64_t first = offset / badSectorSize_;
    uint64_t last = (offset + length - 1) / badSectorSize_;
    auto it = std::lower_bound(badSectors_.begin(), badSectors_.end(), first);
    return it == badSectors_.end() || *it > last;
}

bool DiskImage::Read(uint64_t offset, std::span<std::byte> out) const {
    if (!Readable(offset, out.size())) {
        return false;
    }
    if (out.empty()) {
        return true;
    }
    if (memory_) {
        std::memcpy(out.data(), memory_->data() + offset, out.size());
        return true;
    }
    if (!file_) {
        return false;
    }
    std::size_t done = 0;
    while (done < out.size()) {
        // pread may deliver less than asked, so the loop goes on from what is done.
        ssize_t n = ::pread(file_->get(), out.data() + done, out.size() - done,
                            static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;  // a read error, or the file cut short since it was opened
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<DiskImage> ReadRawImage(const std::filesystem::path& path, std::string& why) {
    auto file = std::make_shared<const SharedFd>(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file->get() < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(file->get(), &st) != 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    uint64_t length = 0;
    if (S_ISREG(st.st_mode)) {
        length = static_cast<uint64_t>(st.st_size);
    } else if (S_ISBLK(st.st_mode)) {
        // fstat gives no length for a block device, so the seek finds it. The moved position does
        // not matter, as Read passes explicit offsets.
        off_t end = ::lseek(file->get(), 0, SEEK_END);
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
    return DiskImage::FromFile(std::move(file), length);
}

}  // namespace dos::image
