// The temporary files of a run, listed per process so that none outlives its owner.
//
// Each process that makes a temporary file or directory keeps a list in the runtime directory,
// "partial/<pid>", and holds an flock() on it for its life. A line "<dev> <inode> <host path>"
// names a file or directory by what it is; a line "- <host path>" names a partial file (whose
// name carries the owner's process id) before it is made, so that no moment leaves a file
// unlisted. A list that nobody holds belongs to a process that ended without tidying up
// (killed); the next run removes what it names, where the host path still is the very file that
// was made (same device and inode, or a partial file of that owner; owned by this user), and
// then the list. A temporary file of GetTempFileName (and a temporary directory) is made under a
// partial name and renamed to its name once the list names it. A signal that ends the process
// removes its files first, from a fixed table that the handler reads without allocating.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_impl.h"
#include "platform/kernel/runtime_directory.h"

namespace win {

namespace {

constexpr const char* kListDirectory = "partial";
constexpr std::size_t kLiveEntries = 64;
constexpr std::array kEndingSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// ---- The table the signal handler reads ----

struct LiveEntry {
    std::array<char, PATH_MAX> path{};
    dev_t device = 0;
    ino_t inode = 0;
    bool byName = false;  // a partial file of this process, kept before it is made
    volatile sig_atomic_t used = 0;
};

std::array<LiveEntry, kLiveEntries> liveEntries;
std::size_t nextLiveEntry = 0;
std::array<struct sigaction, kEndingSignals.size()> previousActions{};
bool handlersInstalled = false;

bool IsSameFile(const char* path, dev_t device, ino_t inode, struct stat& st) {
    return ::lstat(path, &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

// The entries of a directory as the kernel gives them (getdents64).
struct DirectoryEntry64 {
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Removes a file, or a temporary directory with the files in it. Async-signal-safe: it
// allocates nothing and calls only the kernel.
void RemovePath(const char* path, const struct stat& st) {
    if (!S_ISDIR(st.st_mode)) {
        ::unlink(path);
        return;
    }
    const int dirFd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd >= 0) {
        alignas(8) std::array<char, 4096> buffer;
        for (;;) {
            const long n = ::syscall(SYS_getdents64, dirFd, buffer.data(), buffer.size());
            if (n <= 0) {
                break;
            }
            for (long at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const DirectoryEntry64*>(buffer.data() + at);
                if (entry->type != DT_DIR) {
                    ::unlinkat(dirFd, entry->name, 0);
                }
                at += entry->length;
            }
        }
        ::close(dirFd);
    }
    ::rmdir(path);
}

void RemoveLiveEntries() {
    for (LiveEntry& e : liveEntries) {
        struct stat st {};
        if (e.used != 0 && (e.byName ? ::lstat(e.path.data(), &st) == 0
                                     : IsSameFile(e.path.data(), e.device, e.inode, st))) {
            RemovePath(e.path.data(), st);
        }
        e.used = 0;
    }
}

void OnEndingSignal(int signal) {
    const int savedErrno = errno;
    RemoveLiveEntries();
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        if (kEndingSignals[i] != signal) {
            continue;
        }
        const struct sigaction& previous = previousActions[i];
        if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler != SIG_DFL &&
            previous.sa_handler != SIG_IGN) {
            errno = savedErrno;
            previous.sa_handler(signal);  // the front end's own handler, which ends the run
            return;
        }
        ::sigaction(signal, &previous, nullptr);
        ::raise(signal);
    }
    errno = savedErrno;
}

void InstallHandlers() {
    if (handlersInstalled) {
        return;
    }
    handlersInstalled = true;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        struct sigaction previous {};
        if (::sigaction(kEndingSignals[i], nullptr, &previous) != 0 ||
            ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN)) {
            continue;  // an ignored signal (nohup) stays ignored
        }
        previousActions[i] = previous;
        struct sigaction action {};
        action.sa_handler = &OnEndingSignal;
        sigemptyset(&action.sa_mask);
        for (int s : kEndingSignals) {
            sigaddset(&action.sa_mask, s);
        }
        ::sigaction(kEndingSignals[i], &action, nullptr);
    }
}

// Keeps an entry for the handler, by its device and inode or (st null: a partial file about to
// be made) by its name; when the table is full, entries whose files are gone make room, and
// else the oldest one does (the list on disk still names it).
void KeepLive(const std::string& host, const struct stat* st) {
    if (host.size() >= PATH_MAX) {
        return;
    }
    std::size_t slot = kLiveEntries;
    for (std::size_t i = 0; i < kLiveEntries && slot == kLiveEntries; ++i) {
        struct stat now {};
        LiveEntry& e = liveEntries[i];
        if (e.used == 0 || (e.byName ? ::lstat(e.path.data(), &now) != 0
                                     : !IsSameFile(e.path.data(), e.device, e.inode, now))) {
            slot = i;
        }
    }
    if (slot == kLiveEntries) {
        slot = nextLiveEntry;
        nextLiveEntry = (nextLiveEntry + 1) % kLiveEntries;
    }
    LiveEntry& e = liveEntries[slot];
    e.used = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the handler sees it free first
    std::memcpy(e.path.data(), host.c_str(), host.size() + 1);
    e.byName = st == nullptr;
    e.device = st != nullptr ? st->st_dev : 0;
    e.inode = st != nullptr ? st->st_ino : 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);  // and whole once it is used
    e.used = 1;
}

// ---- Names of partial files ----

constexpr std::string_view kPartialExtension = ".$$$";
constexpr char kDigits36[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr unsigned kOwnerDigits = 5;  // 36^5 is above the largest process id
constexpr unsigned kNumberDigits = 2;

std::string Base36(unsigned long value, unsigned digits) {
    std::string s(digits, '0');
    for (unsigned i = digits; i-- > 0;) {
        s[i] = kDigits36[value % 36];
        value /= 36;
    }
    return s;
}

// ---- Lists on disk ----

struct ListedFile {
    bool byName = false;  // a partial file listed before it was made
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;
};

constexpr std::string_view kIntentMark = "- ";

std::string FormatLine(const std::string& host, const struct stat& st) {
    return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ' ' +
           std::to_string(static_cast<unsigned long long>(st.st_ino)) + ' ' + host + '\n';
}

std::optional<ListedFile> ParseLine(std::string_view line) {
    ListedFile f;
    if (line.substr(0, kIntentMark.size()) == kIntentMark) {
        f.byName = true;
        f.path = std::string(line.substr(kIntentMark.size()));
        if (f.path.empty() || f.path.front() != '/') {
            return std::nullopt;
        }
        return f;
    }
    unsigned long long device = 0;
    unsigned long long inode = 0;
    const char* p = line.data();
    const char* end = line.data() + line.size();
    auto r = std::from_chars(p, end, device);
    if (r.ec != std::errc{} || r.ptr == end || *r.ptr != ' ') {
        return std::nullopt;
    }
    r = std::from_chars(r.ptr + 1, end, inode);
    if (r.ec != std::errc{} || r.ptr == end || *r.ptr != ' ' || r.ptr + 1 == end ||
        r.ptr[1] != '/') {
        return std::nullopt;
    }
    f.device = static_cast<dev_t>(device);
    f.inode = static_cast<ino_t>(inode);
    f.path.assign(r.ptr + 1, end);
    return f;
}

// Removes a listed file (or a temporary directory and the files in it) if it is still the one
// that was made.
void RemoveListed(const ListedFile& f, unsigned long owner) {
    struct stat st {};
    if (f.byName) {
        // Only a partial file (or directory) of this very owner, by its name.
        const std::string name = std::filesystem::path(f.path).filename().string();
        const std::string mine = PartialFileName(owner, 0);
        if (::lstat(f.path.c_str(), &st) == 0 && st.st_uid == ::geteuid() &&
            (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && name.size() == mine.size() &&
            name.compare(0, 6, mine, 0, 6) == 0 && name.compare(8, 4, mine, 8, 4) == 0) {
            RemovePath(f.path.c_str(), st);
        }
        return;
    }
    if (IsSameFile(f.path.c_str(), f.device, f.inode, st) && st.st_uid == ::geteuid()) {
        RemovePath(f.path.c_str(), st);
    }
}

// Removes every file a list names. The list is open and locked; owner is its process id.
void RemoveListedFiles(int fd, unsigned long owner) {
    std::string text;
    std::array<char, 4096> chunk{};
    ::lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(chunk.data(), static_cast<std::size_t>(n));
    }
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            break;  // a line cut short names nothing for sure
        }
        if (std::optional<ListedFile> f =
                ParseLine(std::string_view(text).substr(start, end - start))) {
            RemoveListed(*f, owner);
        }
        start = end + 1;
    }
}

// Whether fd is still the file at path (a list removed and made again is another file).
bool StillAt(int fd, const std::filesystem::path& path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// This process's list, held for the life of the process.
class OwnList {
  public:
    static OwnList& Get() {
        static OwnList list;
        return list;
    }
    ~OwnList() {
        if (fd_ < 0 || owner_ != ::getpid()) {
            return;
        }
        // A process that ends by itself has removed what it meant to; what it keeps (a file of
        // GetTempFileName that the program left) is the program's choice.
        ::unlink(path_.c_str());
        ::close(fd_);
    }
    OwnList(const OwnList&) = delete;
    OwnList& operator=(const OwnList&) = delete;

    // Adds a line; false when the list cannot be had or written.
    bool Add(const std::string& line) {
        if (!Open()) {
            return false;
        }
        ssize_t written = 0;
        do {
            written = ::write(fd_, line.data(), line.size());
        } while (written < 0 && errno == EINTR);
        return written == static_cast<ssize_t>(line.size());
    }

  private:
    OwnList() = default;

    bool Open() {
        if (fd_ >= 0 && owner_ == ::getpid()) {
            return true;
        }
        fd_ = -1;  // a forked child keeps its parent's list alone
        std::string reason;
        std::optional<std::filesystem::path> dir = RuntimeSubdirectory(kListDirectory, reason);
        if (!dir) {
            return false;
        }
        const std::filesystem::path path = *dir / std::to_string(::getpid());
        for (int attempt = 0; attempt < 8; ++attempt) {
            const int fd =
                ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                return false;
            }
            if (::flock(fd, LOCK_EX) == 0 && StillAt(fd, path)) {
                // A list under this number is a dead process's that had the same number.
                RemoveListedFiles(fd, static_cast<unsigned long>(::getpid()));
                if (::ftruncate(fd, 0) != 0) {
                    ::close(fd);
                    return false;
                }
                fd_ = fd;
                owner_ = ::getpid();
                path_ = path;
                return true;
            }
            ::close(fd);
        }
        return false;
    }

    int fd_ = -1;
    pid_t owner_ = 0;
    std::filesystem::path path_;
};

}  // namespace

namespace {

// The host form of a DOS path, as listed; nullopt when it has none or cannot be listed.
std::optional<std::string> ListedPath(std::string_view dosPath) {
    std::optional<std::filesystem::path> host = dos::HostPath(dosPath);
    if (!host) {
        return std::nullopt;
    }
    std::string text = host->lexically_normal().string();
    if (text.find('\n') != std::string::npos || text.size() >= PATH_MAX) {
        return std::nullopt;
    }
    return text;
}

void NoteMade(const std::string& host, const struct stat& st) {
    InstallHandlers();
    KeepLive(host, &st);
    OwnList::Get().Add(FormatLine(host, st));
}

}  // namespace

std::string PartialFileName(unsigned long owner, unsigned number) {
    std::string name(1, '~');
    name += Base36(owner, kOwnerDigits);
    name += Base36(number, kNumberDigits);
    name += kPartialExtension;
    return name;
}

namespace {

// Makes a new file or directory (`make` gives true, or false with dos::LastError()) under a
// partial name in the directory of `beside`, listed and kept for the signal handler before it
// is made, so that no moment of a kill or a signal leaves it behind unlisted.
template <typename Make>
std::optional<std::string> MakePartial(std::string_view beside, Make make) {
    std::optional<std::string> full = dos::FullPath(beside);
    if (!full) {
        return std::nullopt;
    }
    const std::string directory = full->substr(0, full->rfind('\\') + 1);
    static unsigned next = 0;
    constexpr unsigned kNumbers = 36 * 36;
    const auto owner = static_cast<unsigned long>(::getpid());
    for (unsigned tries = 0; tries < kNumbers; ++tries) {
        const std::string path = directory + PartialFileName(owner, next);
        next = (next + 1) % kNumbers;
        if (std::optional<std::string> host = ListedPath(path)) {
            InstallHandlers();
            KeepLive(*host, nullptr);
            OwnList::Get().Add(std::string(kIntentMark) + *host + '\n');
        }
        if (make(path)) {
            return path;
        }
        if (dos::LastError() != dos::Error::Exists) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> CreatePartialFile(std::string_view finalPath) {
    return MakePartial(finalPath, [](const std::string& path) {
        dos::Handle h = dos::Open(path, dos::kReadWrite | dos::kCreate | dos::kExclusive);
        return h != dos::kNoHandle && dos::Close(h);
    });
}

bool MakeTemporaryDirectory(std::string_view path) {
    std::optional<std::string> made =
        MakePartial(path, [](const std::string& p) { return dos::MakeDirectory(p); });
    if (!made) {
        return false;
    }
    if (!PlaceTemporaryFile(*made, path)) {
        dos::RemoveDirectory(*made);
        return false;
    }
    return true;
}

bool PlaceTemporaryFile(std::string_view partialPath, std::string_view path) {
    std::optional<std::string> from = ListedPath(partialPath);
    std::optional<std::string> to = ListedPath(path);
    struct stat st {};
    if (from && to && ::lstat(from->c_str(), &st) == 0) {
        NoteMade(*to, st);  // the file, under the name it is about to take
    }
    return dos::Rename(partialPath, path);
}

void RemoveLeftoverFiles() {
    std::string reason;
    std::optional<std::filesystem::path> dir = RuntimeSubdirectory(kListDirectory, reason);
    if (!dir) {
        return;
    }
    const std::string own = std::to_string(::getpid());
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(*dir, error)) {
        const std::string name = entry.path().filename().string();
        unsigned long owner = 0;
        const auto parsed = std::from_chars(name.data(), name.data() + name.size(), owner);
        if (name == own || parsed.ec != std::errc{} || parsed.ptr != name.data() + name.size()) {
            continue;
        }
        const int fd = ::open(entry.path().c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillAt(fd, entry.path())) {
            RemoveListedFiles(fd, owner);  // its owner is gone
            ::unlink(entry.path().c_str());
        }
        ::close(fd);
    }
}

}  // namespace win
