// Locks held on directories themselves, by an flock() on their host descriptors.
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/file_system_impl.h"

namespace dos {

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

DirectoryLock LockDirectory(std::string_view path, bool wait) {
    detail::Succeed();
    DirectoryLock lock;
    // A directory named with a trailing separator ("C:\\DATA\\") is the directory itself.
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') &&
           path[path.size() - 2] != ':') {
        path.remove_suffix(1);
    }
    std::optional<detail::Resolved> r = detail::Resolve(detail::Files(), path);
    if (!r) {
        return lock;
    }
    detail::EntryInfo info;
    if (!r->exists) {
        detail::Fail(Error::NotFound);
        return lock;
    }
    if (!detail::Describe(*r, info)) {
        return lock;
    }
    if (!info.isDirectory()) {
        detail::Fail(Error::NotFound);
        return lock;
    }
    errno = 0;
    UniqueFd fd = r->medium->OpenDirectory(*r);
    if (!fd) {
        if (errno != 0) {
            detail::FailHost(errno);
            return lock;
        }
        lock.state_ = DirectoryLock::State::Held;  // no other process sees this medium
        return lock;
    }
    int rc = 0;
    do {
        rc = ::flock(fd.get(), LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errno == EWOULDBLOCK) {
            lock.state_ = DirectoryLock::State::Busy;
        } else {
            detail::FailHost(errno);
        }
        return lock;
    }
    lock.state_ = DirectoryLock::State::Held;
    lock.fd_ = fd.release();
    return lock;
}

}  // namespace dos
