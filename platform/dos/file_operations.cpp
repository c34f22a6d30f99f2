// Operations on names: existence and permission tests, the read-only attribute, delete,
// rename, replace, and making and removing directories.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/dos/file_system_impl.h"

namespace dos {

namespace {

namespace fs = std::filesystem;

constexpr fs::perms kWriteBits =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
constexpr fs::perms kReadBits =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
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

bool IsDir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// The bytes a directory entry holds on its drive: a plain file's size; 0 for a host link
// (removing a link frees nothing) or when it cannot be told.
int64_t FileSize(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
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

// A rename that refuses to replace an existing entry.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A host file system without the no-replace rename: test, then rename.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec))) {
        return EEXIST;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

namespace detail {

bool HostReadOnly(const fs::path& host) {
    std::error_code ec;
    fs::file_status st = fs::status(host, ec);
    if (ec) {
        return false;
    }
    return (st.permissions() & kWriteBits) == fs::perms::none;
}

}  // namespace detail

int Access(std::string_view path, int mode) {
    detail::Succeed();
    if (mode != 0 && mode != 2 && mode != 4 && mode != 6) {
        detail::Fail(Error::Invalid);
        return -1;
    }
    std::optional<detail::Resolved> r = ResolveExisting(path);
    if (!r) {
        return -1;
    }
    std::error_code ec;
    fs::perms perms = fs::status(r->host, ec).permissions();
    if (ec) {
        detail::Fail(detail::ErrorFromCode(ec));
        return -1;
    }
    if ((mode & 2) && (perms & kWriteBits) == fs::perms::none) {
        detail::Fail(Error::Denied);
        return -1;
    }
    if ((mode & 4) && (perms & kReadBits) == fs::perms::none) {
        detail::Fail(Error::Denied);
        return -1;
    }
    return 0;
}

bool IsDirectory(std::string_view path) {
    detail::Succeed();
    std::optional<detail::Resolved> r = ResolveExisting(path);
    return r && IsDir(r->host);
}

bool IsReadOnly(std::string_view path) {
    detail::Succeed();
    std::optional<detail::Resolved> r = ResolveExisting(path);
    return r && detail::HostReadOnly(r->host);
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
    std::error_code ec;
    if (readOnly) {
        fs::permissions(r->host, kWriteBits, fs::perm_options::remove, ec);
    } else if (detail::HostReadOnly(r->host)) {
        fs::permissions(r->host, fs::perms::owner_write, fs::perm_options::add, ec);
    }
    if (ec) {
        return detail::Fail(detail::ErrorFromCode(ec));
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
    if (r->isRoot || IsDir(r->host) || detail::HostReadOnly(r->host)) {
        return detail::Fail(Error::Denied);
    }
    int64_t size = FileSize(r->host);
    if (::unlink(r->host.c_str()) != 0) {
        return detail::Fail(detail::ErrorFromErrno(errno));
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
    fs::path destination = target->host;
    if (target->exists) {
        // The same entry under another spelling: only the case of its name changes.
        std::error_code ec;
        if (!fs::equivalent(source->host, target->host, ec) ||
            source->host.parent_path() != target->host.parent_path()) {
            return detail::Fail(Error::Exists);
        }
        std::optional<detail::DosPath> parsed = detail::ParsePath(impl, to);
        if (!parsed || parsed->parts.empty()) {
            return detail::Fail(Error::Invalid);
        }
        destination = target->host.parent_path() / parsed->parts.back();
        if (destination == source->host) {
            return true;
        }
    } else if (!target->parentExists) {
        return detail::Fail(Error::NotFound);
    }
    if (int error = RenameNoReplace(source->host, destination); error != 0) {
        return detail::Fail(detail::ErrorFromErrno(error));
    }
    return true;
}

namespace {

// Replace; with held, the replaced file stays open there, so that its space is given back when
// held releases it.
bool ReplaceHolding(std::string_view from, std::string_view to, HeldFiles* held) {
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
    if (source->isRoot || target->isRoot || IsDir(source->host)) {
        return detail::Fail(Error::Denied);
    }
    int64_t replaced = 0;
    if (target->exists) {
        std::error_code ec;
        if (fs::equivalent(source->host, target->host, ec)) {
            return true;  // a file replaced by itself
        }
        if (IsDir(target->host) || detail::HostReadOnly(target->host)) {
            return detail::Fail(Error::Denied);
        }
        replaced = FileSize(target->host);
    } else if (!target->parentExists) {
        return detail::Fail(Error::NotFound);
    }
    const int replacedFd =
        held != nullptr && target->exists ? ::open(target->host.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (::rename(source->host.c_str(), target->host.c_str()) != 0) {
        const int error = errno;
        if (replacedFd >= 0) {
            ::close(replacedFd);
        }
        return detail::Fail(detail::ErrorFromErrno(error));
    }
    if (replacedFd >= 0) {
        held->Hold(replacedFd);
    }
    detail::AccountBytes(impl, target->drive, -replaced);
    return true;
}

}  // namespace

bool Replace(std::string_view from, std::string_view to) {
    return ReplaceHolding(from, to, nullptr);
}

bool Replace(std::string_view from, std::string_view to, HeldFiles& held) {
    return ReplaceHolding(from, to, &held);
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
    if (::mkdir(r->host.c_str(), kNewDirectoryMode) != 0) {
        return detail::Fail(detail::ErrorFromErrno(errno));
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
    if (!IsDir(r->host)) {
        return detail::Fail(Error::NotFound);
    }
    if (r->isRoot || HoldsWorkingDirectory(impl, *r) || detail::HostReadOnly(r->host)) {
        return detail::Fail(Error::Denied);
    }
    std::error_code ec;
    if (fs::symlink_status(r->host, ec).type() == fs::file_type::symlink) {
        return detail::Fail(Error::Denied);  // a link to a directory is not a directory here
    }
    if (::rmdir(r->host.c_str()) != 0) {
        return detail::Fail(detail::ErrorFromErrno(errno));
    }
    return true;
}

}  // namespace dos
