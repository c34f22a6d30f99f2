// The temporary files of a run, listed per process so that none outlives its owner.
//
// Each process that makes a temporary file or directory keeps a list in the runtime directory,
// "partial/<pid>", and holds an flock() on it for its life. A line names a file only by the
// drive it belongs to (the drive's host directory and the path below it, leftover_list.h): by
// device and inode as it was made, or, for a partial file (whose name carries the owner's
// process id), by its name before it is made, so that no moment leaves a file unlisted. A list
// that nobody holds belongs to a process that ended without tidying up (killed); the next run
// removes what it names: found by a walk from the drive's host directory down, one directory
// descriptor at a time without following a link (so a path of any length is found), and only
// when it is still the very file that was made (same device and inode, or a partial file of that
// owner; owned by this user); then the list. A temporary file of GetTempFileName (and a
// temporary directory) is made under a partial name and renamed to its name once the list names
// it. A signal that ends the process removes its files first, from a fixed table that the
// handler reads without allocating.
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
#include <vector>

#include "platform/dos/dos.h"
#include "platform/kernel/host_fd.h"
#include "platform/kernel/instance_registry.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_impl.h"
#include "platform/kernel/leftover_list.h"
#include "platform/kernel/runtime_directory.h"

namespace win {

namespace {

constexpr const char* kListDirectory = "partial";
constexpr std::size_t kLiveEntries = 64;
constexpr std::array kEndingSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// ---- The table the signal handler reads ----

// A file by the directory that holds it (a descriptor opened below its drive's root, so that a
// path of any length is reached) and its name there.
struct LiveEntry {
    int directory = -1;
    std::array<char, NAME_MAX + 1> name{};
    dev_t device = 0;
    ino_t inode = 0;
    bool byName = false;  // a partial file of this process, kept before it is made
    volatile sig_atomic_t used = 0;
};

std::array<LiveEntry, kLiveEntries> liveEntries;
std::size_t nextLiveEntry = 0;
std::array<struct sigaction, kEndingSignals.size()> previousActions{};
bool handlersInstalled = false;

// Whether the entry's file is still there (and, for one kept by device and inode, still the
// very file). Async-signal-safe.
bool StillThere(const LiveEntry& e, struct stat& st) {
    return ::fstatat(e.directory, e.name.data(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           (e.byName || (st.st_dev == e.device && st.st_ino == e.inode));
}

// The entries of a directory as the kernel gives them (getdents64).
struct DirectoryEntry64 {
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Removes a file, or a temporary directory with the files in it, by its name in a directory.
// Async-signal-safe: it allocates nothing and calls only the kernel.
void RemoveAt(int dir, const char* name, const struct stat& st) {
    if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(dir, name, 0);
        return;
    }
    const int dirFd = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd >= 0) {
        struct stat opened {};
        if (::fstat(dirFd, &opened) != 0 || opened.st_dev != st.st_dev ||
            opened.st_ino != st.st_ino) {
            ::close(dirFd);
            return;  // another directory took the name meanwhile
        }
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
    ::unlinkat(dir, name, AT_REMOVEDIR);
}

void RemoveLiveEntries() {
    for (LiveEntry& e : liveEntries) {
        struct stat st {};
        if (e.used != 0 && StillThere(e, st)) {
            RemoveAt(e.directory, e.name.data(), st);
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
// be made) by its name, in the directory `directory` (which the table takes over); when the
// table is full, entries whose files are gone make room, and else the oldest one does (the list
// on disk still names it).
void KeepLive(int directory, const std::string& name, const struct stat* st) {
    if (directory < 0) {
        return;
    }
    if (name.size() > NAME_MAX) {
        ::close(directory);
        return;
    }
    std::size_t slot = kLiveEntries;
    for (std::size_t i = 0; i < kLiveEntries && slot == kLiveEntries; ++i) {
        struct stat now {};
        LiveEntry& e = liveEntries[i];
        if (e.used == 0 || !StillThere(e, now)) {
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
    if (e.directory >= 0) {
        ::close(e.directory);
    }
    e.directory = directory;
    std::memcpy(e.name.data(), name.c_str(), name.size() + 1);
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

using leftover::ListedFile;

using Fd = HostFd;

// The directory that holds a listed file, opened by a walk from its drive's root down, one part
// at a time without following a link (-1 when the walk fails); `name` is the file's name there.
int OpenParentBelowRoot(const ListedFile& f, std::string& name) {
    int at = ::open(f.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string_view rest = f.below;
    for (std::size_t slash = rest.find('/'); at >= 0 && slash != std::string_view::npos;
         slash = rest.find('/')) {
        const std::string part(rest.substr(0, slash));
        rest.remove_prefix(slash + 1);
        const int next =
            ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(at);
        at = next;
    }
    name = std::string(rest);
    return at;
}

// Calls found(directory, name, st) with what stands where a listed file was, found below its
// drive's root.
template <typename Found>
void FindBelowRoot(const ListedFile& f, Found found) {
    std::string name;
    const Fd dir(OpenParentBelowRoot(f, name));
    struct stat st {};
    if (dir.get() >= 0 && ::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        found(dir.get(), name, st);
    }
}

// Removes a listed file (or a temporary directory and the files in it), found below its drive's
// root, if it is still the one that was made.
void RemoveListed(const ListedFile& f, unsigned long owner) {
    FindBelowRoot(f, [&](int dir, const std::string& name, const struct stat& st) {
        if (st.st_uid != ::geteuid() || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
            return;
        }
        if (f.byName) {
            // Only a partial file (or directory) of this very owner, by its name.
            const std::string mine = PartialFileName(owner, 0);
            if (name.size() != mine.size() || name.compare(0, 6, mine, 0, 6) != 0 ||
                name.compare(8, 4, mine, 8, 4) != 0) {
                return;
            }
        } else if (st.st_dev != f.device || st.st_ino != f.inode) {
            return;
        }
        RemoveAt(dir, name.c_str(), st);
    });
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
    for (const ListedFile& f : leftover::ParseList(text)) {
        RemoveListed(f, owner);
    }
}

// Whether fd is still the file of that name in dir (a list removed and made again is another).
bool StillAt(int fd, int dir, const std::string& name) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 &&
           ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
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
        ::unlinkat(dir_, name_.c_str(), 0);
        ::close(fd_);
        ::close(dir_);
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
    // The runtime directory is had first, so that it outlives the list (and a private one of
    // this process, emptied of the list, can go at the end).
    OwnList() {
        std::string reason;
        RuntimeDirectory::Get(reason);
    }

    bool Open() {
        if (fd_ >= 0 && owner_ == ::getpid()) {
            return true;
        }
        fd_ = -1;  // a forked child keeps its parent's list alone
        dir_ = -1;
        std::string reason;
        const RuntimeDirectory* runtime = RuntimeDirectory::Get(reason);
        if (runtime == nullptr) {
            return false;
        }
        const int dir = runtime->OpenSubdirectory(kListDirectory, reason);
        if (dir < 0) {
            return false;
        }
        const std::string name = std::to_string(::getpid());
        for (int attempt = 0; attempt < 8; ++attempt) {
            const int fd = ::openat(dir, name.c_str(),
                                    O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                break;
            }
            if (::flock(fd, LOCK_EX) == 0 && StillAt(fd, dir, name)) {
                // A list under this number is a dead process's that had the same number.
                RemoveListedFiles(fd, static_cast<unsigned long>(::getpid()));
                if (::ftruncate(fd, 0) != 0) {
                    ::close(fd);
                    break;
                }
                fd_ = fd;
                dir_ = dir;
                owner_ = ::getpid();
                name_ = name;
                return true;
            }
            ::close(fd);
        }
        ::close(dir);
        return false;
    }

    int fd_ = -1;
    int dir_ = -1;  // the lists' directory
    pid_t owner_ = 0;
    std::string name_;
};

}  // namespace

namespace {

// Where a DOS path's file stands, as a list names it: its drive's host directory and the path
// below it.
std::optional<ListedFile> PlaceOf(std::string_view dosPath) {
    std::optional<std::string> full = dos::FullPath(dosPath);
    if (!full) {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> host = dos::HostPath(*full);
    std::optional<std::filesystem::path> root = dos::HostPath(full->substr(0, 3));
    if (!host || !root) {
        return std::nullopt;
    }
    const std::filesystem::path below =
        host->lexically_normal().lexically_relative(root->lexically_normal());
    ListedFile place;
    place.root = root->lexically_normal().string();
    place.below = below.string();
    if (below.empty() || place.below.rfind("..", 0) == 0 || !place.root.starts_with('/')) {
        return std::nullopt;
    }
    return place;
}

// Lists a file and keeps it for the handler: by device and inode (st), or as a partial file
// about to be made (st null).
void Note(ListedFile place, const struct stat* st) {
    InstallHandlers();
    std::string name;
    const int directory = OpenParentBelowRoot(place, name);
    KeepLive(directory, name, st);
    place.byName = st == nullptr;
    place.device = st != nullptr ? st->st_dev : 0;
    place.inode = st != nullptr ? st->st_ino : 0;
    OwnList::Get().Add(leftover::FormatLine(place));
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
        if (std::optional<ListedFile> place = PlaceOf(path)) {
            Note(std::move(*place), nullptr);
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
    std::optional<ListedFile> from = PlaceOf(partialPath);
    std::optional<ListedFile> to = PlaceOf(path);
    if (from && to) {
        // The file, found as the cleaner will find it, under the name it is about to take.
        std::optional<struct stat> made;
        FindBelowRoot(*from,
                      [&made](int, const std::string&, const struct stat& st) { made = st; });
        if (made) {
            Note(std::move(*to), &*made);
        }
    }
    return dos::Rename(partialPath, path);
}

void RemoveLeftoverFiles() {
    InstanceRegistry::RemoveDeadRecords();
    std::string reason;
    const RuntimeDirectory* runtime = RuntimeDirectory::Get(reason);
    if (runtime == nullptr) {
        return;
    }
    const int dir = runtime->OpenSubdirectory(kListDirectory, reason);
    if (dir < 0) {
        return;
    }
    const Fd lists(dir);
    std::vector<std::string> names;
    if (DIR* listing = ::fdopendir(::fcntl(dir, F_DUPFD_CLOEXEC, 0))) {
        ::rewinddir(listing);  // the copy shares its position with the directory's descriptor
        while (const struct dirent* entry = ::readdir(listing)) {
            names.emplace_back(entry->d_name);
        }
        ::closedir(listing);
    }
    const std::string own = std::to_string(::getpid());
    for (const std::string& name : names) {
        unsigned long owner = 0;
        const auto parsed = std::from_chars(name.data(), name.data() + name.size(), owner);
        if (name == own || parsed.ec != std::errc{} || parsed.ptr != name.data() + name.size()) {
            continue;
        }
        const Fd fd(::openat(dir, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0) {
            continue;
        }
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && StillAt(fd.get(), dir, name)) {
            RemoveListedFiles(fd.get(), owner);  // its owner is gone
            ::unlinkat(dir, name.c_str(), 0);
        }
    }
}

}  // namespace win
