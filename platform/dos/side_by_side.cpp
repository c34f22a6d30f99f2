// Host calls on several files at once, waiting side by side: writing files through, and giving
// back the space of replaced files.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <new>
#include <thread>
#include <vector>

#include "platform/dos/file_system_impl.h"

namespace dos {

namespace {

// At most this many calls wait at the same time; more gain nothing.
constexpr std::size_t kSideBySide = 8;

// Runs work(i) for every i below count, in up to kSideBySide threads (this one among them).
template <typename Work>
void SideBySide(std::size_t count, const Work& work) {
    std::atomic<std::size_t> next{0};
    const auto rest = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            work(i);
        }
    };
    std::vector<std::thread> helpers;
    const std::size_t helperCount = std::min(count, kSideBySide) - (count == 0 ? 0 : 1);
    try {
        for (std::size_t i = 0; i < helperCount; ++i) {
            helpers.emplace_back(rest);
        }
    } catch (const std::exception&) {
        // Fewer helpers (no thread or no memory to be had): the calls left over are made here.
    }
    rest();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

// The host sync of one file, as Flush takes it: a file system that cannot sync is not an error.
int SyncError(int fd) {
    if (::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        return errno;
    }
    return 0;
}

}  // namespace

bool FlushTogether(std::span<const Handle> handles) {
    detail::Succeed();
    FileSystem::Impl& impl = detail::Files();
    std::vector<int> fds;
    fds.reserve(handles.size());
    for (Handle h : handles) {
        const OpenFile* file = detail::FindOpenFile(impl, h);
        if (file == nullptr) {
            return detail::Fail(Error::BadHandle);
        }
        if (file->HostDescriptor() >= 0) {  // a file that is no host file has nothing to sync
            fds.push_back(file->HostDescriptor());
        }
    }

    // The write-out of every file starts first, so that the disk is given all of them at once;
    // this only starts it (a failure shows in the sync below).
#ifdef SYNC_FILE_RANGE_WRITE
    for (int fd : fds) {
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
#endif
    // Then each file is synced, the syncs waiting side by side: the host commits its journal and
    // flushes the disk's cache once for all the syncs waiting at that moment, where syncs one
    // after another would wait for one commit and one cache flush each.
    std::atomic<int> firstError{0};
    SideBySide(fds.size(), [&](std::size_t i) {
        if (const int error = SyncError(fds[i]); error != 0) {
            int none = 0;
            firstError.compare_exchange_strong(none, error);
        }
    });
    if (firstError.load() != 0) {
        return detail::Fail(detail::ErrorFromErrno(firstError.load()));
    }
    return true;
}

HeldFiles::~HeldFiles() {
    ReleaseTogether();
}

void HeldFiles::Hold(int fd) {
    try {
        fds_.push_back(fd);
    } catch (const std::bad_alloc&) {
        ::close(fd);
    }
}

namespace {

void CloseSideBySide(const std::vector<int>& fds) {
    SideBySide(fds.size(), [&fds](std::size_t i) { ::close(fds[i]); });
}

}  // namespace

void HeldFiles::ReleaseTogether() {
    if (releasing_.joinable()) {
        releasing_.join();
    }
    CloseSideBySide(fds_);
    fds_.clear();
}

void HeldFiles::ReleaseInBackground() {
    if (releasing_.joinable()) {
        releasing_.join();
    }
    std::vector<int> fds = std::move(fds_);
    fds_.clear();
    try {
        releasing_ = std::thread([fds] { CloseSideBySide(fds); });
    } catch (const std::exception&) {
        CloseSideBySide(fds);  // no thread to be had (or no memory for its copy): released now
    }
}

}  // namespace dos
