// Operations on names: existence and permission tests, the read-only attribute, delete,
// rename, replace, and making and removing directories.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/file_system_impl.h"

namespace dos {

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kReadBits = S_IRUSR | S_IRGRP | S_IROTH;
constexpr mode_t kNewDirectoryMode = 0777;  // less the host's umask

// Resolves a path that must name an existing entry (NotFound otherwise).
std::optional<detail::Resolved> ResolveExisting(std::string_view path) {
    std::optional<detail::Resolved> r = detail::Resolve(Current().impl(), path);
    if (r && !r->exists) {
        detail::Fail(Error::NotFound);
        return std::nullopt;
    }
    return r;
}

// What an existing path stands for (a link inside the drive followed); false with the error
// set when it cannot be told (Denied for a link out of the drive).
bool Describe(const detail::Resolved& r, struct stat& st) {
    return detail::OpenTarget(r, O_PATH, st).valid();
}

// The directory holding a resolved path's last component, for the *at calls on its name.
UniqueFd ParentOf(const detail::Resolved& r) {
    UniqueFd parent = r.OpenParent();
    if (!parent) {
        detail::FailLookup(errno);
    }
    return parent;
}

bool SameNode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The bytes a directory entry holds on its drive: a plain file's size; 0 for a host link
// (removing a link frees nothing) or when it cannot be told.
int64_t FileSize(int parent, const std::string& name) {
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    return static_cast<int64_t>(st.st_size);
}

// Whether a directory is the working directory of its drive or holds it.
bool HoldsWorkingDirectory(FileSystem::Impl& impl, const detail::Resolved& r) {
    DriveState* drive = detail::FindDrive(impl, r.drive);
    if (drive == nullptr || drive->workingDir.size() < r.parts.size()) {
        return false;
    }
    for (std::size_t i = 0; i < r.parts.size(); ++i) {
        if (!detail::EqualNoCase(drive->workingDir[i], r.parts[i])) {
            return false;
        }
    }
    return true;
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

// Sets or clears the write bits of what an open descriptor stands for.
bool ChangeWriteBits(int fd, bool readOnly) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    mode_t mode = st.st_mode & 07777;
    if (readOnly) {
        mode &= ~kWriteBits;
    } else if (detail::ModeReadOnly(st.st_mode)) {
        mode |= S_IWUSR;
    }
    return mode == (st.st_mode & 07777) || ::fchmod(fd, mode) == 0;
}

}  // namespace

int Access(std::string_view path, int mode) {
    detail::Succeed();
    if (mode != 0 && mode != 2 && mode != 4 && mode != 6) {
        detail::Fail(Error::Invalid);
        return -1;
    }
    std::optional<detail::Resolved> r = ResolveExisting(path);
    struct stat st {};
    if (!r || !Describe(*r, st)) {
        return -1;
    }
    if ((mode & 2) && (st.st_mode & kWriteBits) == 0) {
        detail::Fail(Error::Denied);
        return -1;
    }
    if ((mode & 4) && (st.st_mode & kReadBits) == 0) {
        detail::Fail(Error::Denied);
        return -1;
    }
    return 0;
}

bool IsDirectory(std::string_view path) {
    detail::Succeed();
    std::optional<detail::Resolved> r = ResolveExisting(path);
    struct stat st {};
    return r && Describe(*r, st) && S_ISDIR(st.st_mode);
}

bool IsReadOnly(std::string_view path) {
    detail::Succeed();
    std::optional<detail::Resolved> r = ResolveExisting(path);
    struct stat st {};
    return r && Describe(*r, st) && detail::ModeReadOnly(st.st_mode);
}

bool SetReadOnly(std::string_view path, bool readOnly) {
    detail::Succeed();
    std::optional<detail::Resolved> r = ResolveExisting(path);
    if (!r) {
        return false;
    }
    if (r->isRoot) {
        return detail::Fail(Error::Denied);
    }
    struct stat st {};
    if (!Describe(*r, st)) {
        return false;
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        return detail::Fail(Error::Denied);
    }
    // The mode is changed through a descriptor of the file itself; a file that cannot be
    // opened for reading is changed by its name in the directory that holds it, never
    // through a link.
    UniqueFd fd = r->Open(O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd) {
        if (!ChangeWriteBits(fd.get(), readOnly)) {
            return detail::FailHost(errno);
        }
        return true;
    }
    if (errno != EACCES || r->isLink) {
        return detail::FailLookup(errno);
    }
    UniqueFd parent = ParentOf(*r);
    if (!parent) {
        return false;
    }
    mode_t mode = st.st_mode & 07777;
    mode = readOnly ? (mode & ~kWriteBits)
                    : (detail::ModeReadOnly(st.st_mode) ? mode | S_IWUSR : mode);
    if (::fchmodat(parent.get(), r->entry.name.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0) {
        return detail::FailHost(errno);
    }
    return true;
}

bool Remove(std::string_view path) {
    detail::Succeed();
    FileSystem::Impl& impl = Current().impl();
    std::optional<detail::Resolved> r = ResolveExisting(path);
    if (!r) {
        return false;
    }
    struct stat st {};
    if (r->isRoot) {
        return detail::Fail(Error::Denied);
    }
    if (!Describe(*r, st)) {
        return false;
    }
    if (S_ISDIR(st.st_mode) || detail::ModeReadOnly(st.st_mode)) {
        return detail::Fail(Error::Denied);
    }
    UniqueFd parent = ParentOf(*r);
    if (!parent) {
        return false;
    }
    int64_t size = FileSize(parent.get(), r->entry.name);
    if (::unlinkat(parent.get(), r->entry.name.c_str(), 0) != 0) {
        return detail::FailHost(errno);
    }
    detail::AccountBytes(impl, r->drive, -size);
    return true;
}

bool Rename(std::string_view from, std::string_view to) {
    detail::Succeed();
    FileSystem::Impl& impl = Current().impl();
    std::optional<detail::Resolved> source = ResolveExisting(from);
    if (!source) {
        return false;
    }
    std::optional<detail::Resolved> target = detail::Resolve(impl, to);
    if (!target) {
        return false;
    }
    if (source->drive != target->drive) {
        return detail::Fail(Error::NotSameDevice);
    }
    if (source->isRoot || target->isRoot) {
        return detail::Fail(Error::Denied);
    }
    struct stat st {};
    if (source->isLink && !Describe(*source, st) && LastError() == Error::Denied) {
        return false;  // a link out of the drive is not the program's to move
    }
    detail::Succeed();
    if (!target->exists && !target->parentExists) {
        return detail::Fail(Error::NotFound);
    }
    UniqueFd fromDir = ParentOf(*source);
    UniqueFd toDir = ParentOf(*target);
    if (!fromDir || !toDir) {
        return false;
    }
    std::string destination = target->entry.name;
    if (target->exists) {
        // The same entry under another spelling: only the case of its name changes.
        struct stat a {
        }, b{};
        if (!SameNode(source->entry.link, target->entry.link) || ::fstat(fromDir.get(), &a) != 0 ||
            ::fstat(toDir.get(), &b) != 0 || !SameNode(a, b)) {
            return detail::Fail(Error::Exists);
        }
        std::optional<detail::DosPath> parsed = detail::ParsePath(impl, to);
        if (!parsed || parsed->parts.empty()) {
            return detail::Fail(Error::Invalid);
        }
        destination = parsed->parts.back();
        if (destination == source->entry.name) {
            return true;
        }
    }
    if (int error = RenameNoReplace(fromDir.get(), source->entry.name, toDir.get(), destination);
        error != 0) {
        return detail::FailHost(error);
    }
    return true;
}

bool Replace(std::string_view from, std::string_view to) {
    detail::Succeed();
    FileSystem::Impl& impl = Current().impl();
    std::optional<detail::Resolved> source = ResolveExisting(from);
    if (!source) {
        return false;
    }
    std::optional<detail::Resolved> target = detail::Resolve(impl, to);
    if (!target) {
        return false;
    }
    if (source->drive != target->drive) {
        return detail::Fail(Error::NotSameDevice);
    }
    struct stat sourceStat {};
    if (source->isRoot || target->isRoot) {
        return detail::Fail(Error::Denied);
    }
    if (!Describe(*source, sourceStat)) {
        return false;
    }
    if (S_ISDIR(sourceStat.st_mode)) {
        return detail::Fail(Error::Denied);
    }
    if (target->exists) {
        struct stat targetStat {};
        if (Describe(*target, targetStat)) {
            if (SameNode(sourceStat, targetStat)) {
                return true;  // a file replaced by itself
            }
            if (S_ISDIR(targetStat.st_mode) || detail::ModeReadOnly(targetStat.st_mode)) {
                return detail::Fail(Error::Denied);
            }
        } else if (LastError() == Error::Denied) {
            return false;  // a link out of the drive
        }
        detail::Succeed();  // a link that leads nowhere is replaced
    } else if (!target->parentExists) {
        return detail::Fail(Error::NotFound);
    }
    UniqueFd fromDir = ParentOf(*source);
    UniqueFd toDir = ParentOf(*target);
    if (!fromDir || !toDir) {
        return false;
    }
    int64_t replaced = target->exists ? FileSize(toDir.get(), target->entry.name) : 0;
    if (::renameat(fromDir.get(), source->entry.name.c_str(), toDir.get(),
                   target->entry.name.c_str()) != 0) {
        return detail::FailHost(errno);
    }
    detail::AccountBytes(impl, target->drive, -replaced);
    return true;
}

bool MakeDirectory(std::string_view path) {
    detail::Succeed();
    std::optional<detail::Resolved> r = detail::Resolve(Current().impl(), path);
    if (!r) {
        return false;
    }
    if (r->exists) {
        return detail::Fail(Error::Exists);
    }
    if (!r->parentExists) {
        return detail::Fail(Error::NotFound);
    }
    UniqueFd parent = ParentOf(*r);
    if (!parent) {
        return false;
    }
    if (::mkdirat(parent.get(), r->entry.name.c_str(), kNewDirectoryMode) != 0) {
        return detail::FailHost(errno);
    }
    return true;
}

bool RemoveDirectory(std::string_view path) {
    detail::Succeed();
    FileSystem::Impl& impl = Current().impl();
    std::optional<detail::Resolved> r = ResolveExisting(path);
    if (!r) {
        return false;
    }
    struct stat st {};
    if (!Describe(*r, st)) {
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        return detail::Fail(Error::NotFound);
    }
    if (r->isRoot || HoldsWorkingDirectory(impl, *r) || detail::ModeReadOnly(st.st_mode)) {
        return detail::Fail(Error::Denied);
    }
    if (r->isLink) {
        return detail::Fail(Error::Denied);  // a link to a directory is not a directory here
    }
    UniqueFd parent = ParentOf(*r);
    if (!parent) {
        return false;
    }
    if (::unlinkat(parent.get(), r->entry.name.c_str(), AT_REMOVEDIR) != 0) {
        return detail::FailHost(errno);
    }
    return true;
}

}  // namespace dos
