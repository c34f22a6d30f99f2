// Host drives: a replace that keeps the replaced file for its space, and directories written
// through to the disk.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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

// The same for a plain file by its name in a directory, asked through the directory's
// descriptor without opening the file where the host lets a path name a descriptor.
bool HasNoAttributes(int dir, const std::string& name) {
    const std::string path = "/proc/self/fd/" + std::to_string(dir) + "/" + name;
    const ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
    if (size == 0 || (size < 0 && errno == ENOTSUP)) {
        return true;
    }
    if (size > 0 || errno != ENOENT) {
        return false;
    }
    UniqueFd fd = OpenPlain(dir, name);  // no such path on this host
    return fd && HasNoAttributes(fd.get());
}

}  // namespace

int HostDrive::Exchange(const HostEntry& from, const HostEntry& to, bool& exchanged) const {
    exchanged = false;
    if (!from.exists || !to.exists || !S_ISREG(from.link.st_mode) || !S_ISREG(to.link.st_mode)) {
        return 0;  // links and anything but two plain files are replaced as ever
    }
    // The replaced file must be like a new file of the same owner (as the lookups found both a
    // moment ago): written over later, it becomes what a new file in its place would have been.
    const struct stat& fresh = from.link;
    const struct stat& old = to.link;
    if (old.st_nlink != 1 || old.st_uid != fresh.st_uid || old.st_gid != fresh.st_gid ||
        old.st_dev != fresh.st_dev) {
        return 0;
    }
    SharedDir fromDir = OpenParent(from);
    SharedDir toDir = OpenParent(to);
    if (!fromDir || !toDir || !HasNoAttributes(fromDir->get(), from.name) ||
        !HasNoAttributes(toDir->get(), to.name)) {
        return 0;
    }
    // The names stay; the directories change.
    NamesChange change(fromDir, toDir);
    if (::renameat2(fromDir->get(), from.name.c_str(), toDir->get(), to.name.c_str(),
                    RENAME_EXCHANGE) != 0) {
        // A host file system that cannot exchange names replaces as ever.
        return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ? 0 : errno;
    }
    const mode_t mode = fresh.st_mode & 07777;
    if ((old.st_mode & 07777) != mode) {
        // Now under from's name.
        UniqueFd kept = OpenPlain(fromDir->get(), from.name);
        if (!kept || ::fchmod(kept.get(), mode) != 0) {
            // Not to be made like a new file after all: the names go back, and it is replaced.
            const int error = errno;
            const bool back = ::renameat2(fromDir->get(), from.name.c_str(), toDir->get(),
                                          to.name.c_str(), RENAME_EXCHANGE) == 0;
            change.Made({}, {});
            return back ? 0 : error;
        }
    }
    change.Made({}, {});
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
