// Host calls on several files at once, waiting side by side: writing files through, and giving
// back the space of replaced files. The threads that wait are made once, at the first call that
// wants them, and serve every later call until the program ends.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dos/file_system_impl.h"

namespace dos {

namespace {

// At most this many calls wait at the same time; more gain nothing.
constexpr std::size_t kSideBySide = 8;

// A thread that makes host calls in order while the program goes on, made at its first task.
class Lane {
  public:
    Lane() = default;
    ~Lane() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) {
            thread_.join();  // after every task queued
        }
    }
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    // Queues a task and returns its number; without a thread the task runs here at once.
    uint64_t Later(std::function<void()> task) {
        std::unique_lock lock(mutex_);
        if (!thread_.joinable() && !failed_) {
            try {
                thread_ = std::thread([this] { Run(); });
            } catch (const std::exception&) {
                failed_ = true;
            }
        }
        bool queued = !failed_;
        if (queued) {
            try {
                tasks_.push_back(std::move(task));
            } catch (const std::bad_alloc&) {
                queued = false;
            }
        }
        const uint64_t number = ++queued_;
        if (!queued) {
            WaitForLocked(lock, number - 1);  // in order still: after the tasks before it
            lock.unlock();
            task();
            lock.lock();
            finished_ = number;
            if (waiters_ > 0) {
                done_.notify_all();
            }
            return number;
        }
        if (idle_) {
            wake_.notify_one();
        }
        return number;
    }

    // Waits until the task of that number (and every task before it) has run.
    void WaitFor(uint64_t number) {
        std::unique_lock lock(mutex_);
        WaitForLocked(lock, number);
    }

  private:
    void WaitForLocked(std::unique_lock<std::mutex>& lock, uint64_t number) {
        ++waiters_;
        done_.wait(lock, [&] { return finished_ >= number; });
        --waiters_;
    }

    void Run() {
        std::unique_lock lock(mutex_);
        while (true) {
            idle_ = true;
            wake_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
            idle_ = false;
            if (tasks_.empty()) {
                return;  // stopped, every task run
            }
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            lock.lock();
            ++finished_;
            if (waiters_ > 0) {
                done_.notify_all();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;  // a task was queued, or the end came
    std::condition_variable done_;  // a task has run
    bool stop_ = false;
    bool failed_ = false;  // no thread to be had
    bool idle_ = false;    // the thread waits for a task
    int waiters_ = 0;      // threads waiting for a task to have run
    std::deque<std::function<void()>> tasks_;
    uint64_t queued_ = 0;    // tasks handed over
    uint64_t finished_ = 0;  // of those, run
    std::thread thread_;
};

// The threads kept for host calls: helpers that make calls side by side with the thread that
// asks, and two lanes that make calls in order while the program goes on: one writes files out
// and through, the other gives back the space of replaced files (which may take long and is
// wanted by nobody, so the writing is not kept waiting behind it).
class Helpers {
  public:
    static Helpers& Shared() {
        static Helpers helpers;
        return helpers;
    }
    ~Helpers() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& helper : helpers_) {
            helper.join();
        }
    }
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;

    Lane& writing() { return writing_; }
    Lane& releasing() { return releasing_; }

    // Runs work(i) for every i below count, in the helpers and this thread; returns when every
    // call has returned. One such run at a time; without helpers, every call is made here.
    void SideBySide(std::size_t count, const std::function<void(std::size_t)>& work) {
        std::lock_guard run(run_);
        StartHelpers();
        std::unique_lock lock(mutex_);
        work_ = &work;
        count_ = count;
        next_ = 0;
        wake_.notify_all();
        while (next_ < count_) {
            const std::size_t i = next_++;
            lock.unlock();
            work(i);
            lock.lock();
        }
        done_.wait(lock, [this] { return busy_ == 0; });
        work_ = nullptr;
    }

  private:
    Helpers() = default;

    void StartHelpers() {
        if (started_) {
            return;
        }
        started_ = true;
        try {
            while (helpers_.size() + 1 < kSideBySide) {
                helpers_.emplace_back([this] { Help(); });
            }
        } catch (const std::exception&) {
            // Fewer helpers (no thread or no memory to be had): this thread makes more calls.
        }
    }

    void Help() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return stop_ || (work_ != nullptr && next_ < count_); });
            if (stop_) {
                return;
            }
            const std::size_t i = next_++;
            ++busy_;
            const std::function<void(std::size_t)>& work = *work_;
            lock.unlock();
            work(i);
            lock.lock();
            if (--busy_ == 0) {
                done_.notify_all();
            }
        }
    }

    std::mutex run_;  // one side-by-side run at a time
    std::mutex mutex_;
    std::condition_variable wake_;  // a run has calls to make, or the end came
    std::condition_variable done_;  // the helpers' calls of a run have returned
    bool started_ = false;
    bool stop_ = false;
    std::vector<std::thread> helpers_;
    const std::function<void(std::size_t)>* work_ = nullptr;  // the run going on
    std::size_t count_ = 0;
    std::size_t next_ = 0;
    std::size_t busy_ = 0;  // helpers in a call of the run
    // Ended after the helpers: a task left at the end makes its calls alone.
    Lane writing_;
    Lane releasing_;
};

template <typename Work>
void SideBySide(std::size_t count, const Work& work) {
    Helpers::Shared().SideBySide(count, std::function<void(std::size_t)>(work));
}

// The host sync of one file, as Flush takes it: a file system that cannot sync is not an error.
int SyncError(int fd) {
    if (::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        return errno;
    }
    return 0;
}

// The host descriptors of open handles; BadHandle (and nullopt) when one is not open. A file
// that is no host file has none: it is written through here and now, as its kind does it (0 or
// the error of the first that failed in `error`).
std::optional<std::vector<int>> HostDescriptors(std::span<const Handle> handles, int& error) {
    FileSystem::Impl& impl = detail::Files();
    std::vector<int> fds;
    fds.reserve(handles.size());
    std::vector<OpenFile*> others;
    for (Handle h : handles) {
        OpenFile* file = detail::FindOpenFile(impl, h);
        if (file == nullptr) {
            detail::Fail(Error::BadHandle);
            return std::nullopt;
        }
        if (const int fd = file->HostDescriptor(); fd >= 0) {
            fds.push_back(fd);
        } else {
            others.push_back(file);
        }
    }
    error = 0;
    if (detail::UnsafeIo()) {
        return fds;
    }
    for (OpenFile* file : others) {
        if (!file->file->Flush() && error == 0) {
            error = EIO;
        }
    }
    return fds;
}

// Writes the files through, together; 0 or the host's error of the first that failed.
int SyncTogether(const std::vector<int>& fds) {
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
    return firstError.load();
}

}  // namespace

bool FlushTogether(std::span<const Handle> handles) {
    detail::Succeed();
    int othersError = 0;
    const std::optional<std::vector<int>> fds = HostDescriptors(handles, othersError);
    if (!fds) {
        return false;
    }
    if (detail::UnsafeIo()) {
        return true;
    }
    const int error = SyncTogether(*fds);
    if (error != 0 || othersError != 0) {
        return detail::Fail(detail::ErrorFromErrno(error != 0 ? error : othersError));
    }
    return true;
}

// What the background thread leaves for Wait.
struct PendingFlush::State {
    std::vector<int> fds;  // descriptors of the background's own, closed when it is done
    uint64_t task = 0;
    int error = 0;
    bool badHandle = false;
};

PendingFlush StartFlushTogether(std::span<const Handle> handles) {
    detail::Succeed();
    PendingFlush pending;
    pending.state_ = std::make_shared<PendingFlush::State>();
    PendingFlush::State& state = *pending.state_;
    int othersError = 0;
    const std::optional<std::vector<int>> fds = HostDescriptors(handles, othersError);
    if (!fds) {
        state.badHandle = true;
        return pending;
    }
    if (detail::UnsafeIo()) {
        return pending;  // nothing to wait for
    }
    // Descriptors of its own: a file closed here meanwhile stays open for the flush.
    for (int fd : *fds) {
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) {
            state.error = errno;
            break;
        }
        state.fds.push_back(copy);
    }
    if (state.error != 0) {
        for (int fd : state.fds) {
            ::close(fd);
        }
        state.fds.clear();
        return pending;
    }
    std::shared_ptr<PendingFlush::State> shared = pending.state_;
    state.task = Helpers::Shared().writing().Later([shared, othersError] {
        const int error = SyncTogether(shared->fds);
        shared->error = error != 0 ? error : othersError;
        for (int fd : shared->fds) {
            ::close(fd);
        }
        shared->fds.clear();
    });
    return pending;
}

PendingFlush::~PendingFlush() {
    if (state_) {
        Helpers::Shared().writing().WaitFor(state_->task);
    }
}

bool PendingFlush::Wait() {
    detail::Succeed();
    if (!state_) {
        return true;
    }
    Helpers::Shared().writing().WaitFor(state_->task);
    const std::shared_ptr<State> state = std::move(state_);
    if (state->badHandle) {
        return detail::Fail(Error::BadHandle);
    }
    if (state->error != 0) {
        return detail::Fail(detail::ErrorFromErrno(state->error));
    }
    return true;
}

namespace detail {

void StartWriteOut(int fd) {
#ifdef SYNC_FILE_RANGE_WRITE
    // The background thread starts it, on a descriptor of its own: the file may be closed here
    // meanwhile. Only a start: a failure shows in the flush that waits for it.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        return;
    }
    Helpers::Shared().writing().Later([copy] {
        ::sync_file_range(copy, 0, 0, SYNC_FILE_RANGE_WRITE);
        ::close(copy);
    });
#else
    (void)fd;
#endif
}

}  // namespace detail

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

void HeldFiles::ReleaseTogether() {
    Helpers::Shared().releasing().WaitFor(released_);
    SideBySide(fds_.size(), [this](std::size_t i) { ::close(fds_[i]); });
    fds_.clear();
}

void HeldFiles::ReleaseInBackground() {
    Helpers::Shared().releasing().WaitFor(released_);
    if (fds_.empty()) {
        return;
    }
    std::vector<int> fds = std::move(fds_);
    fds_.clear();
    try {
        // One after another: the background thread has time while the program goes on.
        released_ = Helpers::Shared().releasing().Later([fds] {
            for (int fd : fds) {
                ::close(fd);
            }
        });
    } catch (const std::exception&) {
        // No memory for the copy: released now.
        for (int fd : fds) {
            ::close(fd);
        }
    }
}

}  // namespace dos
