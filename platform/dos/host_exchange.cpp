// Host drives: a replace that keeps the replaced file for its space, and directories written
// through to the disk.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/host_drive.h"

namespace dos::detail {

namespace {

// Opens a plain file by its name in a directory, never through a link and never waiting.
UniqueFd OpenPlain(int dir, const std::string& name) {
    return UniqueFd(
        ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
}

// Whether the file has no extended attributes (access lists, labels, a capability) that a new
// file would not have; a host file system that keeps none has none.
bool HasNoAttributes(int fd) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    return size == 0 || (size < 0 && errno == ENOTSUP);
}

}  // namespace

int HostDrive::Exchange(const HostEntry& from, const HostEntry& to, bool& exchanged) const {
    exchanged = false;
    if (!from.exists || !to.exists || !S_ISREG(from.link.st_mode) || !S_ISREG(to.link.st_mode)) {
        return 0;  // links and anything but two plain files are replaced as ever
    }
    SharedDir fromDir = OpenParent(from);
    SharedDir toDir = OpenParent(to);
    if (!fromDir || !toDir) {
        return 0;
    }
    UniqueFd fresh = OpenPlain(fromDir->get(), from.name);
    UniqueFd old = OpenPlain(toDir->get(), to.name);
    struct stat freshStat {};
    struct stat oldStat {};
    if (!fresh || !old || ::fstat(fresh.get(), &freshStat) != 0 ||
        ::fstat(old.get(), &oldStat) != 0) {
        return 0;
    }
    // Still the files the lookups found, and the replaced one like a new file of the same
    // owner: written over later, it becomes what a new file in its place would have been.
    const auto same = [](const struct stat& a, const struct stat& b) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    };
    if (!same(freshStat, from.link) || !same(oldStat, to.link) || !S_ISREG(oldStat.st_mode) ||
        oldStat.st_nlink != 1 || oldStat.st_uid != freshStat.st_uid ||
        oldStat.st_gid != freshStat.st_gid || !HasNoAttributes(fresh.get()) ||
        !HasNoAttributes(old.get())) {
        return 0;
    }
    if (::renameat2(fromDir->get(), from.name.c_str(), toDir->get(), to.name.c_str(),
                    RENAME_EXCHANGE) != 0) {
        // A host file system that cannot exchange names replaces as ever.
        return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ? 0 : errno;
    }
    const mode_t mode = freshStat.st_mode & 07777;
    if ((oldStat.st_mode & 07777) != mode && ::fchmod(old.get(), mode) != 0) {
        // Not to be made like a new file after all: the names go back, and it is replaced.
        const int error = errno;
        if (::renameat2(fromDir->get(), from.name.c_str(), toDir->get(), to.name.c_str(),
                        RENAME_EXCHANGE) != 0) {
            return error;
        }
        return 0;
    }
    exchanged = true;
    return 0;
}

int HostDrive::FlushDirectory(const HostEntry& dir) const {
    UniqueFd fd = OpenEntry(dir, O_RDONLY | O_DIRECTORY | O_NOCTTY);
    if (!fd) {
        return errno;
    }
    return ::fsync(fd.get()) == 0 ? 0 : errno;
}

}  // namespace dos::detail
