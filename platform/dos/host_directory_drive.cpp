// The host-directory kind of drive: entries found and changed below the drive's root
// descriptor, files opened there as host descriptors.
#include "platform/dos/host_directory_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/dos/file_system_impl.h"
#include "platform/dos/image/dos_time.h"

namespace dos::detail {

namespace {

constexpr unsigned kAccessMask = 0x0003;
constexpr mode_t kNewFileMode = 0666;  // less the host's umask
constexpr mode_t kReadBits = S_IRUSR | S_IRGRP | S_IROTH;
constexpr uint32_t kMaxSize = 0xFFFFFFFFu;

// A host file, by its descriptor.
class HostFile final : public DriveFile {
  public:
    explicit HostFile(UniqueFd fd) : fd_(std::move(fd)) {}

    int64_t Read(std::span<std::byte> buffer) override {
        std::size_t total = 0;
        while (total < buffer.size()) {
            ssize_t n = ::read(fd_.get(), buffer.data() + total, buffer.size() - total);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                if (total > 0) {
                    break;
                }
                FailHost(errno);
                return -1;
            }
            if (n == 0) {
                break;
            }
            total += static_cast<std::size_t>(n);
        }
        return static_cast<int64_t>(total);
    }

    int64_t Write(std::span<const std::byte> data, bool& full) override {
        std::size_t total = 0;
        while (total < data.size()) {
            ssize_t n = ::write(fd_.get(), data.data() + total, data.size() - total);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                const int error = errno;
                if (ErrorFromErrno(error) == Error::DiskFull) {
                    full = true;
                    break;
                }
                if (total == 0) {
                    FailHost(error);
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
        return static_cast<int64_t>(total);
    }

    int64_t Seek(int64_t offset, Whence whence) override {
        int how = whence == Whence::Begin     ? SEEK_SET
                  : whence == Whence::Current ? SEEK_CUR
                                              : SEEK_END;
        off_t pos = ::lseek(fd_.get(), static_cast<off_t>(offset), how);
        if (pos < 0) {
            Fail(Error::Invalid);
            return -1;
        }
        return static_cast<int64_t>(pos);
    }

    int64_t Position() override {
        off_t pos = ::lseek(fd_.get(), 0, SEEK_CUR);
        if (pos < 0) {
            FailHost(errno);
            return -1;
        }
        return static_cast<int64_t>(pos);
    }

    int64_t Length() override {
        struct stat st {};
        if (::fstat(fd_.get(), &st) != 0) {
            FailHost(errno);
            return -1;
        }
        return static_cast<int64_t>(st.st_size);
    }

    bool Truncate(int64_t length) override {
        return ::ftruncate(fd_.get(), static_cast<off_t>(length)) == 0 || FailHost(errno);
    }

    bool Flush() override {
        if (::fsync(fd_.get()) != 0 && errno != EINVAL && errno != EROFS) {
            return FailHost(errno);
        }
        return true;
    }

    void StartFlush() override { StartWriteOut(fd_.get()); }

    bool Close() override {
        if (::close(fd_.release()) != 0 && errno != EINTR) {
            return FailHost(errno);
        }
        return true;
    }

    int HostDescriptor() const override { return fd_.get(); }

  private:
    UniqueFd fd_;
};

}  // namespace

bool HostDirectoryDrive::Locate(const std::vector<std::string>& parts, Resolved& r) {
    // The root is looked at again (it may have been made by now, or removed and made again)
    // when the lookup found nothing in it: a removed directory holds nothing.
    bool located = host_->settled() && host_->Locate(parts, r.entry);
    if (!host_->settled() || (located && !r.entry.foundAtRoot)) {
        host_->Settle();
        located = host_->Locate(parts, r.entry);
    }
    if (!located) {
        return FailLookup(errno);  // a directory on the way leads out of the drive
    }
    r.parts = r.entry.parts;
    r.host = host_->root();
    for (const std::string& part : r.parts) {
        r.host /= part;
    }
    r.exists = r.entry.exists;
    r.parentExists = r.entry.parentExists;
    r.isLink = r.exists && S_ISLNK(r.entry.link.st_mode);
    return true;
}

UniqueFd HostDirectoryDrive::OpenTarget(const Resolved& r, int flags, struct stat& st) const {
    UniqueFd fd = host_->OpenEntry(r.entry, flags);
    if (!fd) {
        FailLookup(errno);
        return fd;
    }
    if (::fstat(fd.get(), &st) != 0) {
        FailHost(errno);
        return UniqueFd();
    }
    return fd;
}

bool HostDirectoryDrive::Describe(const Resolved& r, EntryInfo& info) const {
    struct stat st {};
    if (r.exists && !r.isLink) {
        st = r.entry.link;  // as the lookup just found it
    } else if (!OpenTarget(r, O_PATH, st)) {
        return false;
    }
    info = EntryInfo{};
    info.kind = S_ISREG(st.st_mode)   ? EntryInfo::Kind::File
                : S_ISDIR(st.st_mode) ? EntryInfo::Kind::Directory
                                      : EntryInfo::Kind::Other;
    info.readOnly = ModeReadOnly(st.st_mode);
    info.readable = (st.st_mode & kReadBits) != 0;
    info.size = static_cast<uint64_t>(st.st_size);
    info.identified = true;
    info.node = static_cast<uint64_t>(st.st_ino);
    info.device = static_cast<uint64_t>(st.st_dev);
    return true;
}

std::unique_ptr<DriveFile> HostDirectoryDrive::OpenFile(FileSystem::Impl& fs, const Resolved& r,
                                                        unsigned flags) {
    const unsigned access = flags & kAccessMask;
    const bool wantWrite = access != kRead;
    // A truncating open of a file opened for reading only still needs write access to cut it.
    // What is opened is checked afterwards, on its descriptor: not blocking on a pipe, and not
    // taking a terminal, in the meantime. A file made by the open is a new empty plain file.
    const bool made = !r.exists;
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
    UniqueFd fd = host_->OpenEntry(r.entry, hostFlags, kNewFileMode);
    if (!fd.valid()) {
        FailLookup(errno);
        return nullptr;
    }
    struct stat st {};
    if (made) {
        st.st_mode = S_IFREG;
    } else if (::fstat(fd.get(), &st) != 0) {
        FailHost(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        Fail(Error::Denied);  // directories, devices, pipes and sockets are not files here
        return nullptr;
    }
    if (r.exists && (wantWrite || (flags & kTruncate)) && ModeReadOnly(st.st_mode)) {
        Fail(Error::Denied);
        return nullptr;
    }
    // The status flags it was opened with, less the one that does not block.
    if (!made && ::fcntl(fd.get(), F_SETFL, hostFlags & ~O_NONBLOCK) != 0) {
        FailHost(errno);
        return nullptr;
    }
    if ((flags & kTruncate) && st.st_size > 0) {
        if (::ftruncate(fd.get(), 0) != 0) {
            FailHost(errno);
            return nullptr;
        }
        AccountBytes(fs, r.drive, -static_cast<int64_t>(st.st_size));
    }
    return std::make_unique<HostFile>(std::move(fd));
}

bool HostDirectoryDrive::MakeDirectory(const Resolved& r) {
    int error = host_->MakeDirectory(r.entry);
    return error == 0 || FailLookup(error);
}

bool HostDirectoryDrive::RemoveDirectory(const Resolved& r) {
    int error = host_->RemoveDirectory(r.entry);
    return error == 0 || FailLookup(error);
}

bool HostDirectoryDrive::Remove(const Resolved& r, int64_t& freed) {
    int error = host_->Remove(r.entry, freed);
    return error == 0 || FailLookup(error);
}

bool HostDirectoryDrive::Rename(const Resolved& from, const Resolved& to, const std::string& name,
                                bool replace, int64_t& replaced) {
    int error = host_->Rename(from.entry, to.entry, name, replace, replaced);
    return error == 0 || FailLookup(error);
}

bool HostDirectoryDrive::Exchange(const Resolved& from, const Resolved& to, bool& exchanged) {
    int error = host_->Exchange(from.entry, to.entry, exchanged);
    return error == 0 || FailLookup(error);
}

bool HostDirectoryDrive::FlushDirectory(const Resolved& dir) {
    int error = host_->FlushDirectory(dir.entry);
    return error == 0 || FailHost(error);
}

bool HostDirectoryDrive::SameEntry(const Resolved& a, const Resolved& b) const {
    return host_->SameEntry(a.entry, b.entry);
}

bool HostDirectoryDrive::SetReadOnly(const Resolved& r, bool readOnly) {
    int error = host_->SetReadOnly(r.entry, readOnly);
    return error == 0 || FailLookup(error);
}

bool HostDirectoryDrive::Search(const Resolved& dir, std::string_view pattern, unsigned attrib,
                                std::vector<FindData>& out) const {
    FoundNames found;
    if (!SearchNames(dir, pattern, attrib, found)) {
        return false;
    }
    for (FindData entry; found.next && found.next(entry);) {
        out.push_back(entry);
    }
    return true;
}

namespace {

// Describes an entry found by name as a search lists it; false for one it does not list.
bool DescribeFound(const HostDrive& host, int dir, std::string_view relative, bool wantDirectories,
                   FindData& entry) {
    HostListed listed;
    if (!host.DescribeListed(dir, relative, entry.name, listed)) {
        // A link that leads nowhere is not listed. An entry gone since the search began is
        // listed by the name it had then, as a plain file of which nothing more is known.
        struct stat st {};
        if (::fstatat(dir, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
            return false;
        }
        entry.attrib = kAttrNormal;
        entry.size = 0;
        entry.time = entry.date = 0;
        return true;
    }
    const struct stat& st = listed.st;
    entry.size = 0;
    if (listed.leaves) {
        // A link out of the drive is listed as a file that cannot be opened: the program sees
        // it and reports it when it is refused.
        entry.attrib = kAttrNormal;
    } else if (S_ISDIR(st.st_mode)) {
        if (!wantDirectories) {
            return false;
        }
        entry.attrib = kAttrDirectory;
    } else if (S_ISREG(st.st_mode)) {
        entry.attrib = kAttrNormal;
        uint64_t size = static_cast<uint64_t>(st.st_size);
        entry.size = size > kMaxSize ? kMaxSize : static_cast<uint32_t>(size);
    } else {
        return false;  // devices, pipes and sockets
    }
    if (!listed.leaves && ModeReadOnly(st.st_mode)) {
        entry.attrib |= kAttrReadOnly;
    }
    image::PackDosTime(st.st_mtime, entry.date, entry.time);
    return true;
}

}  // namespace

bool HostDirectoryDrive::SearchNames(const Resolved& dir, std::string_view pattern, unsigned attrib,
                                     FoundNames& out) const {
    struct stat dirStat {};
    UniqueFd listed;
    if (dir.exists) {
        listed = OpenTarget(dir, O_RDONLY | O_DIRECTORY, dirStat);
    }
    if (!listed) {
        // A link out of the drive stays refused; anything else is no directory to search.
        return Fail(dir.isLink && LastError() == Error::Denied ? Error::Denied : Error::NotFound);
    }
    SharedDir opened = host_->Directory(dir.entry);
    std::shared_ptr<const NameIndex::Names> names =
        opened ? opened->names.Snapshot(opened->get()) : nullptr;
    if (attrib == kAttrLabel || !names) {  // there are no volume labels to find
        return true;
    }
    // The names as they were when the search began, taken in name order one at a time (from a
    // heap: a search that stops at its first entry orders no more) and each described as it is
    // delivered; the directory and the drive stay open for as long as the search goes on.
    std::vector<uint32_t> heap(names->size());
    for (uint32_t i = 0; i < heap.size(); ++i) {
        heap[i] = i;
    }
    auto later = [names](uint32_t a, uint32_t b) { return (*names)[b] < (*names)[a]; };
    std::make_heap(heap.begin(), heap.end(), later);
    out.next = [host = std::shared_ptr<const HostDrive>(host_), opened, names,
                heap = std::move(heap), later, pattern = std::string(pattern),
                relative = dir.entry.relative,
                wantDirectories = (attrib & kAttrDirectory) != 0](FindData& entry) mutable {
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), later);
            const std::string& name = (*names)[heap.back()].second;
            heap.pop_back();
            if (name.front() == '.' || !MatchesPattern(pattern, name)) {
                continue;
            }
            entry.name = name;
            if (DescribeFound(*host, opened->get(), relative, wantDirectories, entry)) {
                return true;
            }
        }
        return false;
    };
    return true;
}

std::optional<uint64_t> HostDirectoryDrive::FreeBytes() {
    if (!host_->Settle()) {
        Fail(Error::NotFound);
        return std::nullopt;
    }
    uint64_t bytes = 0;
    if (int error = host_->FreeBytes(bytes); error != 0) {
        FailHost(error);
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::filesystem::path> HostDirectoryDrive::HostPath(const Resolved& r) const {
    if (r.isLink) {
        // A link out of the drive stands for nothing on it.
        struct stat st {};
        if (!OpenTarget(r, O_PATH, st) && LastError() == Error::Denied) {
            return std::nullopt;
        }
        Succeed();
    }
    return r.host;
}

std::filesystem::path HostDirectoryDrive::HostRoot() {
    host_->Settle();
    return host_->root();
}

UniqueFd HostDirectoryDrive::OpenToHold(const Resolved& r) const {
    return host_->OpenEntry(r.entry, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

UniqueFd HostDirectoryDrive::OpenDirectory(const Resolved& r) const {
    return host_->OpenEntry(r.entry, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
}

}  // namespace dos::detail
