/*
 * Holds an exclusive flock() on a file in the runtime directory, named by a hash of the profile's
 * path, until the object is destroyed. The constructor waits while another holder has the lock;
 * when it fails it puts the cause in reason_ and leaves fd_ as it was.
 */
#include "platform/kernel/profile_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/kernel/runtime_directory.h"

namespace win {

namespace {
constexpr const char* kLockDirectory = "profile-locks";
}  // namespace

std::string ProfileLock::LockName(const std::filesystem::path& realPath) {
    // FNV-1a: the same path gives the same name in every process and every build.
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : realPath.string()) {
        hash = (hash ^ c) * 0x100000001b3ULL;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name(16, '0');
    // Filled from the last digit back, so the name has 16 digits with leading zeros kept.
    for (int i = 15; i >= 0; --i) {
        name[static_cast<std::size_t>(i)] = kHex[hash & 0xF];
        hash >>= 4;
    }
    return name + ".lock";
}

ProfileLock::ProfileLock(const std::filesystem::path& realPath) {
    std::optional<std::filesystem::path> dir = RuntimeSubdirectory(kLockDirectory, reason_);
    if (!dir) {
        return;
    }
    const std::filesystem::path path = *dir / LockName(realPath);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason_ = path.string() + ": " + std::strerror(errno);
        return;
    }
    int r = 0;
    // A signal handler can interrupt the wait with EINTR, which is no failure, so the wait starts
    // again.
    do {
        r = ::flock(fd, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        reason_ = path.string() + ": " + std::strerror(errno);
        ::close(fd);
        return;
    }
    fd_ = fd;  // the lock file stays: removing it would let two processes lock two files
}

ProfileLock::~ProfileLock() {
    // Closing is enough: the lock ends with the last descriptor of this open file.
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace win
