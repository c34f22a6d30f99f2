// File handles: open, create, read, write, seek, length, flush and close over host files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/dos/file_system_impl.h"

namespace dos {

namespace {

constexpr unsigned kAccessMask = 0x0003;
constexpr mode_t kNewFileMode = 0666;  // less the host's umask

// The size of an open file, or -1 (with the error set).
int64_t FdLength(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        detail::FailHost(errno);
        return -1;
    }
    return static_cast<int64_t>(st.st_size);
}

int64_t FdPosition(int fd) {
    off_t pos = ::lseek(fd, 0, SEEK_CUR);
    if (pos < 0) {
        detail::FailHost(errno);
        return -1;
    }
    return static_cast<int64_t>(pos);
}

// The bytes a drive lets the file grow by: unlimited (nullopt) unless the drive has a limit.
std::optional<uint64_t> GrowthAllowed(FileSystem::Impl& impl, char drive) {
    DriveState* state = detail::FindDrive(impl, drive);
    if (state == nullptr || !state->freeLimit) {
        return std::nullopt;
    }
    return detail::AvailableBytes(impl, drive).value_or(0);
}

// A free slot of the handle table, or end() (with the error set).
auto FreeSlot(FileSystem::Impl& impl) {
    auto slot = impl.handles.begin();
    while (slot != impl.handles.end() && *slot) {
        ++slot;
    }
    if (slot == impl.handles.end()) {
        detail::Fail(Error::TooManyFiles);
    }
    return slot;
}

// Opens a file of a diskette image: for reading only, as a write-protected diskette allows.
Handle OpenOnImage(FileSystem::Impl& impl, const detail::Resolved& r, unsigned flags) {
    if ((flags & kAccessMask) != kRead || (flags & kTruncate) || (!r.exists && (flags & kCreate))) {
        detail::Fail(Error::WriteProtect);
        return kNoHandle;
    }
    if (!r.exists) {
        detail::Fail(Error::NotFound);
        return kNoHandle;
    }
    if (r.isRoot || r.imageEntry.isDirectory()) {
        detail::Fail(Error::Denied);
        return kNoHandle;
    }
    auto slot = FreeSlot(impl);
    if (slot == impl.handles.end()) {
        return kNoHandle;
    }
    auto file = std::make_unique<OpenFile>();
    file->drive = r.drive;
    file->canRead = true;
    file->volume = r.imageDrive->shared();
    file->imageFile = file->volume->OpenFile(r.imageEntry);
    *slot = std::move(file);
    return kFirstHandle + static_cast<Handle>(slot - impl.handles.begin());
}

}  // namespace

Handle Open(std::string_view path, unsigned flags) {
    detail::Succeed();
    FileSystem::Impl& impl = Current().impl();
    unsigned access = flags & kAccessMask;
    if (access == kAccessMask) {
        detail::Fail(Error::Invalid);
        return kNoHandle;
    }
    bool wantWrite = access != kRead;
    std::optional<detail::Resolved> r = detail::Resolve(impl, path);
    if (!r) {
        return kNoHandle;
    }
    if (r->imageDrive != nullptr) {
        return OpenOnImage(impl, *r, flags);
    }
    if (r->writeProtected &&
        (wantWrite || (flags & kTruncate) || (!r->exists && (flags & kCreate)))) {
        detail::Fail(Error::WriteProtect);
        return kNoHandle;
    }
    if (r->exists) {
        if (r->isRoot) {
            detail::Fail(Error::Denied);
            return kNoHandle;
        }
        if ((flags & kCreate) && (flags & kExclusive)) {
            struct stat st {};
            UniqueFd target = detail::OpenTarget(*r, O_PATH, st);
            bool denied = target ? S_ISDIR(st.st_mode) : LastError() == Error::Denied;
            detail::Fail(denied ? Error::Denied : Error::Exists);
            return kNoHandle;
        }
    } else if (!(flags & kCreate) || !r->parentExists) {
        detail::Fail(Error::NotFound);
        return kNoHandle;
    }

    auto slot = FreeSlot(impl);
    if (slot == impl.handles.end()) {
        return kNoHandle;
    }

    // A truncating open of a file opened for reading only still needs write access to cut it.
    // What is opened is checked afterwards, on its descriptor: not blocking on a pipe, and not
    // taking a terminal, in the meantime. A file made by the open is a new empty plain file.
    const bool made = !r->exists;
    int hostFlags = O_CLOEXEC | O_NOCTTY | (made ? 0 : O_NONBLOCK);
    if (access == kRead && !(flags & kTruncate)) {
        hostFlags |= O_RDONLY;
    } else if (access == kWrite) {
        hostFlags |= O_WRONLY;
    } else {
        hostFlags |= O_RDWR;
    }
    if (made) {
        hostFlags |= O_CREAT | O_EXCL;  // never through a link
    }
    UniqueFd fd = r->Open(hostFlags, kNewFileMode);
    if (!fd.valid()) {
        detail::FailLookup(errno);
        return kNoHandle;
    }
    struct stat st {};
    if (made) {
        st.st_mode = S_IFREG;
    } else if (::fstat(fd.get(), &st) != 0) {
        detail::FailHost(errno);
        return kNoHandle;
    }
    if (!S_ISREG(st.st_mode)) {
        detail::Fail(Error::Denied);  // directories, devices, pipes and sockets are not files here
        return kNoHandle;
    }
    if (r->exists && (wantWrite || (flags & kTruncate)) && detail::ModeReadOnly(st.st_mode)) {
        detail::Fail(Error::Denied);
        return kNoHandle;
    }
    // The status flags it was opened with, less the one that does not block.
    if (!made && ::fcntl(fd.get(), F_SETFL, hostFlags & ~O_NONBLOCK) != 0) {
        detail::FailHost(errno);
        return kNoHandle;
    }
    if ((flags & kTruncate) && st.st_size > 0) {
        if (::ftruncate(fd.get(), 0) != 0) {
            detail::FailHost(errno);
            return kNoHandle;
        }
        detail::AccountBytes(impl, r->drive, -static_cast<int64_t>(st.st_size));
    }
    auto file = std::make_unique<OpenFile>();
    file->fd = std::move(fd);
    file->drive = r->drive;
    file->canRead = access != kWrite;
    file->canWrite = access != kRead;
    *slot = std::move(file);
    return kFirstHandle + static_cast<Handle>(slot - impl.handles.begin());
}

Handle Create(std::string_view path) {
    return Open(path, kReadWrite | kCreate | kTruncate);
}

int64_t Read(Handle h, std::span<std::byte> buffer) {
    detail::Succeed();
    OpenFile* file = detail::FindOpenFile(Current().impl(), h);
    if (file == nullptr) {
        detail::Fail(Error::BadHandle);
        return -1;
    }
    if (!file->canRead) {
        detail::Fail(Error::Denied);
        return -1;
    }
    if (file->volume) {
        std::optional<std::size_t> got =
            file->volume->Read(file->imageFile, static_cast<uint64_t>(file->position), buffer);
        if (!got) {
            detail::Fail(Error::ReadFault);  // damaged media
            return -1;
        }
        file->position += static_cast<int64_t>(*got);
        return static_cast<int64_t>(*got);
    }
    std::size_t total = 0;
    while (total < buffer.size()) {
        ssize_t n = ::read(file->fd.get(), buffer.data() + total, buffer.size() - total);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (total > 0) {
                break;
            }
            detail::FailHost(errno);
            return -1;
        }
        if (n == 0) {
            break;
        }
        total += static_cast<std::size_t>(n);
    }
    return static_cast<int64_t>(total);
}

int64_t Write(Handle h, std::span<const std::byte> data) {
    detail::Succeed();
    FileSystem::Impl& impl = Current().impl();
    OpenFile* file = detail::FindOpenFile(impl, h);
    if (file == nullptr) {
        detail::Fail(Error::BadHandle);
        return -1;
    }
    if (!file->canWrite) {
        detail::Fail(Error::Denied);
        return -1;
    }
    if (data.empty()) {
        return 0;
    }
    const int fd = file->fd.get();
    // The drive's limit: a write may extend the file only by the bytes still free, and what it
    // adds is counted. Without a limit neither is wanted.
    const std::optional<uint64_t> allowed = GrowthAllowed(impl, file->drive);
    int64_t length = 0;
    int64_t position = 0;
    if (allowed && ((length = FdLength(fd)) < 0 || (position = FdPosition(fd)) < 0)) {
        return -1;
    }
    std::size_t count = data.size();
    bool full = false;
    if (allowed) {
        uint64_t end = static_cast<uint64_t>(position) + count;
        uint64_t limitEnd = static_cast<uint64_t>(length) + *allowed;
        if (end > limitEnd) {
            full = true;
            uint64_t room = limitEnd > static_cast<uint64_t>(position)
                                ? limitEnd - static_cast<uint64_t>(position)
                                : 0;
            count = static_cast<std::size_t>(room);
        }
    }
    std::size_t total = 0;
    while (total < count) {
        ssize_t n = ::write(fd, data.data() + total, count - total);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            if (detail::ErrorFromErrno(error) == Error::DiskFull) {
                full = true;
                break;
            }
            if (total == 0) {
                detail::FailHost(error);
                return -1;
            }
            break;
        }
        if (n == 0) {
            full = true;
            break;
        }
        total += static_cast<std::size_t>(n);
    }
    int64_t newEnd = position + static_cast<int64_t>(total);
    if (allowed && newEnd > length) {
        detail::AccountBytes(impl, file->drive, newEnd - length);
    }
    if (full) {
        detail::SetLastError(Error::DiskFull);
    }
    return static_cast<int64_t>(total);
}

int64_t Seek(Handle h, int64_t offset, Whence whence) {
    detail::Succeed();
    OpenFile* file = detail::FindOpenFile(Current().impl(), h);
    if (file == nullptr) {
        detail::Fail(Error::BadHandle);
        return -1;
    }
    int how = SEEK_SET;
    switch (whence) {
        case Whence::Begin:
            how = SEEK_SET;
            break;
        case Whence::Current:
            how = SEEK_CUR;
            break;
        case Whence::End:
            how = SEEK_END;
            break;
        default:
            detail::Fail(Error::Invalid);
            return -1;
    }
    if (file->volume) {
        int64_t base = whence == Whence::Begin     ? 0
                       : whence == Whence::Current ? file->position
                                                   : int64_t{file->imageFile.entry.size};
        if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset)) {
            detail::Fail(Error::Invalid);
            return -1;
        }
        file->position = base + offset;
        return file->position;
    }
    off_t pos = ::lseek(file->fd.get(), static_cast<off_t>(offset), how);
    if (pos < 0) {
        detail::Fail(Error::Invalid);
        return -1;
    }
    return static_cast<int64_t>(pos);
}

int64_t Length(Handle h) {
    detail::Succeed();
    OpenFile* file = detail::FindOpenFile(Current().impl(), h);
    if (file == nullptr) {
        detail::Fail(Error::BadHandle);
        return -1;
    }
    if (file->volume) {
        return file->imageFile.entry.size;
    }
    return FdLength(file->fd.get());
}

bool SetLength(Handle h, int64_t length) {
    detail::Succeed();
    FileSystem::Impl& impl = Current().impl();
    OpenFile* file = detail::FindOpenFile(impl, h);
    if (file == nullptr) {
        return detail::Fail(Error::BadHandle);
    }
    if (!file->canWrite) {
        return detail::Fail(Error::Denied);
    }
    if (length < 0) {
        return detail::Fail(Error::Invalid);
    }
    int64_t old = FdLength(file->fd.get());
    if (old < 0) {
        return false;
    }
    if (length > old) {
        std::optional<uint64_t> allowed = GrowthAllowed(impl, file->drive);
        if (allowed && static_cast<uint64_t>(length - old) > *allowed) {
            return detail::Fail(Error::DiskFull);
        }
    }
    if (::ftruncate(file->fd.get(), static_cast<off_t>(length)) != 0) {
        return detail::FailHost(errno);
    }
    detail::AccountBytes(impl, file->drive, length - old);
    return true;
}

bool Flush(Handle h) {
    detail::Succeed();
    OpenFile* file = detail::FindOpenFile(Current().impl(), h);
    if (file == nullptr) {
        return detail::Fail(Error::BadHandle);
    }
    if (file->volume) {
        return true;  // nothing of an image is written
    }
    if (::fsync(file->fd.get()) != 0 && errno != EINVAL && errno != EROFS) {
        return detail::FailHost(errno);
    }
    return true;
}

bool StartFlush(Handle h) {
    detail::Succeed();
    const OpenFile* file = detail::FindOpenFile(Current().impl(), h);
    if (file == nullptr) {
        return detail::Fail(Error::BadHandle);
    }
    if (!file->volume) {
        detail::StartWriteOut(file->fd.get());
    }
    return true;
}

bool Close(Handle h) {
    detail::Succeed();
    FileSystem::Impl& impl = Current().impl();
    if (detail::FindOpenFile(impl, h) == nullptr) {
        return detail::Fail(Error::BadHandle);
    }
    std::unique_ptr<OpenFile> file =
        std::move(impl.handles[static_cast<std::size_t>(h - kFirstHandle)]);
    if (file->volume) {
        return true;
    }
    if (::close(file->fd.release()) != 0 && errno != EINTR) {
        return detail::FailHost(errno);
    }
    return true;
}

}  // namespace dos
