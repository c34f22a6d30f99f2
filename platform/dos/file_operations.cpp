// Operations on names: existence and permission tests, the read-only attribute, delete,
// rename, replace, and making and removing directories.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos/file_system_impl.h"

namespace dos {

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kReadBits = S_IRUSR | S_IRGRP | S_IROTH;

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
    if (r.imageDrive != nullptr) {
        // A write-protected diskette: nothing on it is writable.
        st = {};
        st.st_mode = r.isRoot || r.imageEntry.isDirectory() ? (S_IFDIR | 0555) : (S_IFREG | 0444);
        st.st_size = static_cast<off_t>(r.imageEntry.size);
        return true;
    }
    if (!r.isLink) {
        st = r.entry.link;  // as the lookup just found it
        return true;
    }
    return detail::OpenTarget(r, O_PATH, st).valid();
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
    if (detail::FailOnImage(*r)) {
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
    if (int error = r->hostDrive->SetReadOnly(r->entry, readOnly); error != 0) {
        return detail::FailLookup(error);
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
    if (detail::FailOnImage(*r)) {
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
    int64_t freed = 0;
    if (int error = r->hostDrive->Remove(r->entry, freed); error != 0) {
        return detail::FailLookup(error);
    }
    detail::AccountBytes(impl, r->drive, -freed);
    return true;
}

bool Rename(std::string_view from, std::string_view to) {
    detail::Succeed();
    FileSystem::Impl& impl = Current().impl();
    std::optional<detail::Resolved> source = ResolveExisting(from);
    if (!source) {
        return false;
    }
    if (detail::FailOnImage(*source)) {
        return false;
    }
    std::optional<detail::Resolved> target = detail::Resolve(impl, to);
    if (!target) {
        return false;
    }
    if (detail::FailOnImage(*target)) {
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
    std::string destination = target->entry.name;
    if (target->exists) {
        // The same entry under another spelling: only the case of its name changes.
        if (!source->hostDrive->SameEntry(source->entry, target->entry)) {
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
    int64_t replaced = 0;
    if (int error =
            source->hostDrive->Rename(source->entry, target->entry, destination, false, replaced);
        error != 0) {
        return detail::FailLookup(error);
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
    if (detail::FailOnImage(*source)) {
        return false;
    }
    std::optional<detail::Resolved> target = detail::Resolve(impl, to);
    if (!target) {
        return false;
    }
    if (detail::FailOnImage(*target)) {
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
            if (sourceStat.st_dev == targetStat.st_dev && sourceStat.st_ino == targetStat.st_ino) {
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
    // With held, the replaced file is kept open there (opened below the drive's root, as
    // every lookup is), so that its space is given back when held releases it.
    UniqueFd replacedFd;
    if (held != nullptr && target->exists) {
        replacedFd = target->Open(O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    int64_t replaced = 0;
    if (int error = source->hostDrive->Rename(source->entry, target->entry, target->entry.name,
                                              true, replaced);
        error != 0) {
        return detail::FailLookup(error);
    }
    if (replacedFd) {
        held->Hold(replacedFd.release());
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
    if (detail::FailOnImage(*r)) {
        return false;
    }
    if (r->exists) {
        return detail::Fail(Error::Exists);
    }
    if (!r->parentExists) {
        return detail::Fail(Error::NotFound);
    }
    if (int error = r->hostDrive->MakeDirectory(r->entry); error != 0) {
        return detail::FailLookup(error);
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
    if (detail::FailOnImage(*r)) {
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
    if (int error = r->hostDrive->RemoveDirectory(r->entry); error != 0) {
        return detail::FailLookup(error);
    }
    return true;
}

}  // namespace dos
