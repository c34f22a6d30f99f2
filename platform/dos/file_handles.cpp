// File handles: open, create, read, write, seek, length, flush and close, on files of every
// kind of drive, with the drive's free-space limit kept.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "platform/dos/file_system_impl.h"

namespace dos {

namespace {

// The access mode sits in the two lowest flag bits; both set (3) names no mode, and Open refuses
// it before it looks at the path.
constexpr unsigned kAccessMask = 0x0003;

// The bytes a drive lets the file grow by: unlimited (nullopt) unless the drive has a limit.
std::optional<uint64_t> GrowthAllowed(FileSystem::Impl& impl, char drive) {
    DriveState* state = detail::FindDrive(impl, drive);
    // An unknown drive counts as unlimited too, since there is no limit to hold it to.
    if (state == nullptr || !state->freeLimit) {
        return std::nullopt;
    }
    // When the free space of a limited drive cannot be queried, it counts as 0: the file may not
    // grow at all rather than grow past the limit.
    return detail::AvailableBytes(impl, drive).value_or(0);
}

// A free slot of the handle table, or end() (with the error set).
auto FreeSlot(FileSystem::Impl& impl) {
    auto slot = impl.handles.begin();
    // The lowest empty slot wins, so the number of a closed handle is given out again by a later
    // Open.
    while (slot != impl.handles.end() && *slot) {
        ++slot;
    }
    if (slot == impl.handles.end()) {
        detail::Fail(Error::TooManyFiles);
    }
    return slot;
}

}  // namespace

Handle Open(std::string_view path, unsigned flags) {
    detail::Succeed();
    FileSystem::Impl& impl = detail::Files();
    unsigned access = flags & kAccessMask;
    if (access == kAccessMask) {
        detail::Fail(Error::Invalid);
        return kNoHandle;
    }
    std::optional<detail::Resolved> r = detail::Resolve(impl, path);
    if (!r) {
        return kNoHandle;
    }
    if (!r->medium->CheckOpen(*r, flags)) {
        return kNoHandle;
    }
    // The slot is found before the file is opened: with a full table, a kCreate or kTruncate open
    // must fail without having made or emptied a file.
    auto slot = FreeSlot(impl);
    if (slot == impl.handles.end()) {
        return kNoHandle;
    }
    std::unique_ptr<detail::DriveFile> opened = r->medium->OpenFile(impl, *r, flags);
    if (!opened) {
        return kNoHandle;
    }
    auto file = std::make_unique<OpenFile>();
    file->file = std::move(opened);
    file->drive = r->drive;
    // Only the opposite mode takes a right away, so read-write access gets both. Read, Write and
    // SetLength test these flags before they touch the file.
    file->canRead = access != kWrite;
    file->canWrite = access != kRead;
    *slot = std::move(file);
    // Slot 0 becomes handle 5 and slot 63 handle 68; FindOpenFile does the reverse.
    return kFirstHandle + static_cast<Handle>(slot - impl.handles.begin());
}

Handle Create(std::string_view path) {
    return Open(path, kReadWrite | kCreate | kTruncate);
}

int64_t Read(Handle h, std::span<std::byte> buffer) {
    detail::Succeed();
    OpenFile* file = detail::FindOpenFile(detail::Files(), h);
    if (file == nullptr) {
        detail::Fail(Error::BadHandle);
        return -1;
    }
    if (!file->canRead) {
        detail::Fail(Error::Denied);
        return -1;
    }
    return file->file->Read(buffer);
}

int64_t Write(Handle h, std::span<const std::byte> data) {
    detail::Succeed();
    FileSystem::Impl& impl = detail::Files();
    OpenFile* file = detail::FindOpenFile(impl, h);
    if (file == nullptr) {
        detail::Fail(Error::BadHandle);
        return -1;
    }
    if (!file->canWrite) {
        detail::Fail(Error::Denied);
        return -1;
    }
    // An empty write leaves the file as it is, even with the position past its end, but only after
    // the handle and its write permission were tested.
    if (data.empty()) {
        return 0;
    }
    // The drive's limit: a write may extend the file only by the bytes still free, and what it
    // adds is counted. Without a limit neither is wanted.
    const std::optional<uint64_t> allowed = GrowthAllowed(impl, file->drive);
    int64_t length = 0;
    int64_t position = 0;
    // Length and position are asked for only on a limited drive. Otherwise both stay 0, and the
    // code below uses the results only where allowed is set.
    if (allowed &&
        ((length = file->file->Length()) < 0 || (position = file->file->Position()) < 0)) {
        return -1;
    }
    std::size_t count = data.size();
    bool full = false;
    if (allowed) {
        uint64_t end = static_cast<uint64_t>(position) + count;
        // The furthest offset the file may reach. With length 100, 50 bytes free, position 120 and
        // 60 bytes to write, end is 180 and limitEnd 150, so 30 bytes are written.
        uint64_t limitEnd = static_cast<uint64_t>(length) + *allowed;
        if (end > limitEnd) {
            full = true;
            // A position already past limitEnd leaves no room; the comparison keeps the unsigned
            // subtraction from wrapping to a huge count.
            uint64_t room = limitEnd > static_cast<uint64_t>(position)
                                ? limitEnd - static_cast<uint64_t>(position)
                                : 0;
            count = static_cast<std::size_t>(room);
        }
    }
    int64_t total = file->file->Write(data.first(count), full);
    if (total < 0) {
        return -1;
    }
    int64_t newEnd = position + total;
    // What is counted is the growth by the bytes really written, a gap before them included: in
    // the example above newEnd is 150 and 50 bytes are added. Overwriting inside the file adds
    // nothing.
    if (allowed && newEnd > length) {
        detail::AccountBytes(impl, file->drive, newEnd - length);
    }
    // A write cut short by the limit still returns its count and not -1; DiskFull beside it tells
    // the caller why fewer bytes went out.
    if (full) {
        detail::SetLastError(Error::DiskFull);
    }
    return total;
}

int64_t Seek(Handle h, int64_t offset, Whence whence) {
    detail::Succeed();
    OpenFile* file = detail::FindOpenFile(detail::Files(), h);
    if (file == nullptr) {
        detail::Fail(Error::BadHandle);
        return -1;
    }
    // An enum variable can hold a value that is none of its names, so the three known ones are
    // tested one by one.
    if (whence != Whence::Begin && whence != Whence::Current && whence != Whence::End) {
        detail::Fail(Error::Invalid);
        return -1;
    }
    return file->file->Seek(offset, whence);
}

int64_t Length(Handle h) {
    detail::Succeed();
    OpenFile* file = detail::FindOpenFile(detail::Files(), h);
    if (file == nullptr) {
        detail::Fail(Error::BadHandle);
        return -1;
    }
    return file->file->Length();
}

bool SetLength(Handle h, int64_t length) {
    detail::Succeed();
    FileSystem::Impl& impl = detail::Files();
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
    int64_t old = file->file->Length();
    if (old < 0) {
        return false;
    }
    if (length == old) {
        return true;  // nothing changes, as on the host, which leaves even the file's times
    }
    if (length > old) {
        std::optional<uint64_t> allowed = GrowthAllowed(impl, file->drive);
        // Growth is all or nothing here, unlike in Write: from 100 to 160 bytes with 50 free
        // fails, and the file keeps its length.
        if (allowed && static_cast<uint64_t>(length - old) > *allowed) {
            return detail::Fail(Error::DiskFull);
        }
    }
    if (!file->file->Truncate(length)) {
        return false;
    }
    // Accounted only once the length has changed; shrinking gives a negative number, so 100 to 40
    // gives 60 bytes back.
    detail::AccountBytes(impl, file->drive, length - old);
    return true;
}

bool Flush(Handle h) {
    detail::Succeed();
    OpenFile* file = detail::FindOpenFile(detail::Files(), h);
    if (file == nullptr) {
        return detail::Fail(Error::BadHandle);
    }
    // With unsafe I/O the file is not asked and the call succeeds, but a bad handle has already
    // failed above.
    return detail::UnsafeIo() || file->file->Flush();
}

bool CopyAccess(Handle from, Handle to) {
    detail::Succeed();
    FileSystem::Impl& impl = detail::Files();
    const OpenFile* source = detail::FindOpenFile(impl, from);
    const OpenFile* dest = detail::FindOpenFile(impl, to);
    if (source == nullptr || dest == nullptr) {
        return detail::Fail(Error::BadHandle);
    }
    const int in = source->file->HostDescriptor();
    const int out = dest->file->HostDescriptor();
    if (in < 0 || out < 0) {
        return true;  // no host permission bits to carry
    }
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        return detail::FailHost(errno);
    }
    // The mask drops the file type and keeps the permission, set-id and sticky bits: a mode of
    // 0100644 is set as 0644.
    if (::fchmod(out, st.st_mode & 07777) != 0) {
        return detail::FailHost(errno);
    }
    return true;
}

bool StartFlush(Handle h) {
    detail::Succeed();
    OpenFile* file = detail::FindOpenFile(detail::Files(), h);
    if (file == nullptr) {
        return detail::Fail(Error::BadHandle);
    }
    if (!detail::UnsafeIo()) {
        // No result is taken from the file, so true means only that the handle was open.
        file->file->StartFlush();
    }
    return true;
}

bool Close(Handle h) {
    detail::Succeed();
    FileSystem::Impl& impl = detail::Files();
    if (detail::FindOpenFile(impl, h) == nullptr) {
        return detail::Fail(Error::BadHandle);
    }
    // The slot is emptied before the file is closed, so the handle is gone even when Close fails,
    // and a second Close gives BadHandle. The index is in range because FindOpenFile has accepted
    // the handle.
    std::unique_ptr<OpenFile> file =
        std::move(impl.handles[static_cast<std::size_t>(h - kFirstHandle)]);
    return file->file->Close();
}

}  // namespace dos
