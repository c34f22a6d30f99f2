// Operations on the entries of a host drive: directories made and removed, files removed,
// renamed and made read-only, each by its name in the directory that holds it, never through a
// link; the name index of each directory changed is told of the change.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/dos/host_drive.h"

namespace dos::detail {

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kNewDirectoryMode = 0777;  // less the host's umask

// The bytes an entry of a directory holds: a plain file's size; 0 for a link (removing a link
// frees nothing) or when it cannot be told.
int64_t FileSize(int dir, const std::string& name) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    return static_cast<int64_t>(st.st_size);
}

// A rename that refuses to replace an existing entry; 0 or the host's error.
int RenameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to) {
    if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A host file system without the no-replace rename: test, then rename.
    struct stat st {};
    if (::fstatat(toDir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        return EEXIST;
    }
    return ::renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0 ? 0 : errno;
}

// The mode with the write bits cleared (readOnly) or, when it has none, the owner's set.
mode_t WithWriteBits(mode_t mode, bool readOnly) {
    mode &= 07777;
    if (readOnly) {
        return mode & ~kWriteBits;
    }
    return (mode & kWriteBits) == 0 ? mode | S_IWUSR : mode;
}

}  // namespace

int HostDrive::MakeDirectory(const HostEntry& entry) const {
    SharedDir dir = OpenParent(entry);
    if (!dir) {
        return errno;
    }
    NamesChange change(dir);
    if (::mkdirat(dir->get(), entry.name.c_str(), kNewDirectoryMode) != 0) {
        return errno;
    }
    change.Made(entry.name, {});
    return 0;
}

int HostDrive::Remove(const HostEntry& entry, int64_t& freed) const {
    SharedDir dir = OpenParent(entry);
    if (!dir) {
        return errno;
    }
    freed = FileSize(dir->get(), entry.name);
    NamesChange change(dir);
    if (::unlinkat(dir->get(), entry.name.c_str(), 0) != 0) {
        freed = 0;
        return errno;
    }
    change.Made({}, entry.name);
    return 0;
}

int HostDrive::RemoveDirectory(const HostEntry& entry) const {
    SharedDir dir = OpenParent(entry);
    if (!dir) {
        return errno;
    }
    NamesChange change(dir);
    if (::unlinkat(dir->get(), entry.name.c_str(), AT_REMOVEDIR) != 0) {
        return errno;
    }
    change.Made({}, entry.name);
    return 0;
}

int HostDrive::Rename(const HostEntry& from, const HostEntry& to, const std::string& name,
                      bool replace, int64_t& replaced) const {
    replaced = 0;
    SharedDir fromDir = OpenParent(from);
    if (!fromDir) {
        return errno;
    }
    SharedDir toDir = OpenParent(to);
    if (!toDir) {
        return errno;
    }
    NamesChange change(fromDir, toDir);
    if (!replace) {
        const int error = RenameNoReplace(fromDir->get(), from.name, toDir->get(), name);
        if (error == 0) {
            change.Made(name, from.name);
        }
        return error;
    }
    // What the lookup found there a moment ago, when it is the entry replaced.
    const int64_t bytes = !to.exists || to.name != name ? FileSize(toDir->get(), name)
                          : S_ISREG(to.link.st_mode)    ? static_cast<int64_t>(to.link.st_size)
                                                        : 0;
    if (::renameat(fromDir->get(), from.name.c_str(), toDir->get(), name.c_str()) != 0) {
        return errno;
    }
    change.Made(name, from.name);
    replaced = bytes;
    return 0;
}

bool HostDrive::SameEntry(const HostEntry& a, const HostEntry& b) const {
    if (!a.exists || !b.exists || !SameNode(a.link, b.link)) {
        return false;
    }
    SharedDir aDir = OpenParent(a);
    SharedDir bDir = OpenParent(b);
    struct stat x {};
    struct stat y {};
    return aDir && bDir && ::fstat(aDir->get(), &x) == 0 && ::fstat(bDir->get(), &y) == 0 &&
           SameNode(x, y);
}

int HostDrive::SetReadOnly(const HostEntry& entry, bool readOnly) const {
    UniqueFd fd = OpenEntry(entry, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    if (fd) {
        if (::fstat(fd.get(), &st) != 0) {
            return errno;
        }
        mode_t mode = WithWriteBits(st.st_mode, readOnly);
        return mode == (st.st_mode & 07777) || ::fchmod(fd.get(), mode) == 0 ? 0 : errno;
    }
    if (errno != EACCES || S_ISLNK(entry.link.st_mode)) {
        return errno;
    }
    SharedDir dir = OpenParent(entry);
    if (!dir) {
        return errno;
    }
    if (::fstatat(dir->get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    if (S_ISLNK(st.st_mode)) {
        return EACCES;  // it became a link meanwhile
    }
    mode_t mode = WithWriteBits(st.st_mode, readOnly);
    return ::fchmodat(dir->get(), entry.name.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

}  // namespace dos::detail
