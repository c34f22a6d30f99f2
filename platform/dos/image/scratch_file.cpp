/*
 * Makes a nameless temporary file and appends bytes to it. Copies of a ScratchFile share one
 * descriptor through SharedFd, but each has its own size_.
 */
#include "platform/dos/image/scratch_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace dos::image {

SharedFd::SharedFd(int fd) : fd_(fd) {}

SharedFd::~SharedFd() {
    // A negative number stands for no descriptor and is not closed.
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::optional<ScratchFile> ScratchFile::Create(std::string& why) {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    int fd = ec ? -1 : ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without unnamed files (or no temporary directory): a file in memory.
        int error = ec ? ec.value() : errno;
        fd = ::memfd_create("vt-image", MFD_CLOEXEC);
        if (fd < 0) {
            // Names the first attempt's error, saved before memfd_create could change errno.
            why = std::string("no temporary file can be made (") + std::strerror(error) + ")";
            return std::nullopt;
        }
    }
    return ScratchFile(std::make_shared<const SharedFd>(fd));
}

bool ScratchFile::Append(std::span<const std::byte> bytes, std::string& why) {
    while (!bytes.empty()) {
        // Writes at size_, whatever the descriptor's file position; a short write goes round again
        // with the rest.
        ssize_t n = ::pwrite(fd_->get(), bytes.data(), bytes.size(), static_cast<off_t>(size_));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes is reported as a full disk, as repeating it could loop for ever.
        if (n <= 0) {
            why = std::string("the temporary file cannot be written (") +
                  std::strerror(n < 0 ? errno : ENOSPC) + ")";
            return false;
        }
        size_ += static_cast<uint64_t>(n);
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace dos::image
