// The host-directory drive: its root descriptor, resolution below it, and directory listing.
#include "platform/dos/host_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <deque>
#include <memory>
#include <system_error>

#include "platform/dos/file_system_impl.h"

namespace dos::detail {

namespace {

// As many links as the host follows in one lookup.
constexpr int kMaxLinks = 40;
// openat2 may ask for a retry when a rename raced with the lookup.
constexpr int kBeneathAttempts = 8;

// Shared by all drives in the process. Once true, OpenBeneath goes straight to OpenStepwise; it is
// set by UseStepwiseResolution, or by the first lookup that finds the kernel has no openat2.
std::atomic<bool> stepwiseOnly{false};

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// The components of a host path, empty ones dropped.
std::deque<std::string> Split(std::string_view path) {
    // "a//b/" gives {"a", "b"}. A leading slash vanishes too, so whoever holds an absolute path
    // has to deal with that before splitting.
    std::deque<std::string> parts;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (!part.empty()) {
            parts.emplace_back(part);
        }
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return parts;
}

// The target of the link an O_PATH descriptor stands for.
std::optional<std::string> ReadLink(int link) {
    // The empty path makes readlinkat read the link behind the descriptor itself, so a rename
    // between opening and reading cannot substitute another link.
    std::array<char, PATH_MAX> buffer{};
    ssize_t n = ::readlinkat(link, "", buffer.data(), buffer.size());
    if (n < 0) {
        return std::nullopt;
    }
    // readlinkat cuts a long target without an error and adds no terminator. A count that fills
    // the buffer may therefore be a truncated target and is refused.
    if (static_cast<std::size_t>(n) >= buffer.size()) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kNewDirectoryMode = 0777;  // less the host's umask

// An inode number is unique just within its file system, so the device has to match as well.
bool SameNode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The bytes an entry of a directory holds: a plain file's size; 0 for a link (removing a link
// frees nothing) or when it cannot be told.
int64_t FileSize(int dir, const std::string& name) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    return static_cast<int64_t>(st.st_size);
}

// A rename that refuses to replace an existing entry; 0 or the host's error.
int RenameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to) {
    if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // EINVAL is how a file system rejects the flag and ENOSYS how a kernel without the call
    // answers. Other errors, EEXIST among them, are real results and go back to the caller.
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

// The mode with the write bits cleared (readOnly) or, when it has none, the owner's set.
mode_t WithWriteBits(mode_t mode, bool readOnly) {
    // Drops the file type bits and keeps the permissions with setuid, setgid and sticky. Read-only
    // turns 0644 into 0444; clearing it turns 0444 into 0644, while 0664 stays as it is because it
    // already has a write bit.
    mode &= 07777;
    if (readOnly) {
        return mode & ~kWriteBits;
    }
    return (mode & kWriteBits) == 0 ? mode | S_IWUSR : mode;
}

// A directory listing through a descriptor of its own, from the start.
std::unique_ptr<DIR, DirCloser> ReadDirectory(int dir) {
    // closedir closes the descriptor it was given, so the listing gets a duplicate and the
    // caller's dir stays open. Until fdopendir succeeds, copy still owns the duplicate and closes
    // it on the early return.
    UniqueFd copy(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
    if (!copy) {
        return nullptr;
    }
    std::unique_ptr<DIR, DirCloser> d(::fdopendir(copy.get()));
    if (!d) {
        return nullptr;
    }
    copy.release();        // the listing owns it now
    ::rewinddir(d.get());  // the copy shares its position with the original
    return d;
}

// Calls each(name) for every name a directory holds, read from its start straight through its
// own descriptor (the lookups of this drive are made one at a time). False when it cannot be
// read.
template <typename Each>
bool ForEachName(int dir, const Each& each) {
    // Directory descriptors are kept and scanned again, and the last scan left the position at the
    // end: without the rewind a second scan would find no names. An O_PATH descriptor fails here,
    // since it cannot be read.
    if (::lseek(dir, 0, SEEK_SET) != 0) {
        return false;
    }
    alignas(dirent64) std::array<char, 32768> buffer{};
    while (true) {
        const ssize_t got = ::getdents64(dir, buffer.data(), buffer.size());
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            // Records vary in length and are usually shorter than the full dirent64, so the copy
            // stops at the end of what was read. Just the fixed fields are used from it; the name
            // is taken from the buffer.
            dirent64 entry{};
            std::memcpy(&entry, buffer.data() + at,
                        std::min(sizeof entry, static_cast<std::size_t>(got) - at));
            // A zero length would leave the position where it is and loop forever.
            if (entry.d_reclen == 0) {
                return false;
            }
            const std::size_t nameAt = at + offsetof(dirent64, d_name);
            const std::size_t end = std::min(at + entry.d_reclen, static_cast<std::size_t>(got));
            if (nameAt < end) {
                // The record is padded with zero bytes for alignment, so the name ends at the
                // first NUL, not at the record's end: "ab" may be followed by several of them.
                const std::string_view record(buffer.data() + nameAt, end - nameAt);
                each(record.substr(0, record.find('\0')));
            }
            at += entry.d_reclen;
        }
    }
}

}  // namespace

// Affects every drive in the process from its next lookup on. Passing false lets openat2 be tried
// again, until an ENOSYS turns it off once more.
void UseStepwiseResolution(bool stepwise) {
    stepwiseOnly.store(stepwise);
}

// Tries the exact spelling first, which costs one call, and scans the directory just when that
// fails. In a directory that can be searched but not read the scan fails, so there an exact
// spelling is still found and a different case is not.
std::optional<FoundName> FindEntry(int dir, const std::string& want) {
    FoundName found;
    if (::fstatat(dir, want.c_str(), &found.st, AT_SYMLINK_NOFOLLOW) == 0) {
        found.name = want;
        found.described = true;
        return found;
    }
    std::optional<std::string> best;
    const bool listed = ForEachName(dir, [&](std::string_view name) {
        // The host may hold several names that differ in case alone. Taking the smallest in byte
        // order makes the choice independent of directory order: for "readme.txt", "README.TXT"
        // wins over "Readme.txt".
        if (EqualNoCase(name, want) && (!best || name < *best)) {
            best = std::string(name);
        }
    });
    if (!listed || !best) {
        return std::nullopt;
    }
    found.name = std::move(*best);
    // The entry may vanish between the scan and this call. Then the name is still returned, with
    // described false, and Locate treats the entry as absent.
    found.described = ::fstatat(dir, found.name.c_str(), &found.st, AT_SYMLINK_NOFOLLOW) == 0;
    return found;
}

std::optional<std::string> FindName(int dir, const std::string& want) {
    std::optional<FoundName> found = FindEntry(dir, want);
    if (!found) {
        return std::nullopt;
    }
    return std::move(found->name);
}

// The directory need not exist yet. If Settle fails here, fd_ stays empty and opens below the root
// report ENOENT until a later Settle succeeds.
HostDrive::HostDrive(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(dir, ec);
    root_ = ec ? dir.lexically_normal() : absolute.lexically_normal();
    Settle();
}

// Makes sure fd_ refers to a directory that still exists, opening or reopening it when needed.
// Returns true at once while the held one is alive, so it can be called repeatedly.
bool HostDrive::Settle() {
    if (root_.empty()) {
        return false;
    }
    if (fd_) {
        struct stat st {};
        // A removed directory stays open through its descriptor but has a link count of 0. The
        // cached subdirectories belonged to it, so they are dropped along with it.
        if (::fstat(fd_->get(), &st) == 0 && st.st_nlink > 0) {
            return true;
        }
        fd_.reset();  // the directory was removed: a new one may stand in its place
        entered_.clear();
    }
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::canonical(root_, ec);
    if (ec) {
        return false;
    }
    UniqueFd fd(::open(canonical.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A directory that may be searched but not read still serves lookups of exact names through an
    // O_PATH descriptor.
    if (!fd && errno == EACCES) {
        fd.reset(::open(canonical.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    if (!fd) {
        return false;
    }
    // Keeps the path free of links and "..", because BelowRoot compares absolute link targets with
    // it as text.
    root_ = std::move(canonical);
    fd_ = std::make_shared<const UniqueFd>(std::move(fd));
    return true;
}

// Opens a path relative to the root without letting it escape. The kernel does the whole walk
// through openat2 where it can; OpenStepwise takes over when the call is missing, keeps asking for
// a retry, or answers EXDEV. On failure the descriptor is invalid and errno tells why.
UniqueFd HostDrive::OpenBeneath(std::string_view relative, int flags, mode_t mode) const {
    if (!fd_) {
        errno = ENOENT;
        return UniqueFd();
    }
    if (relative.empty()) {
        relative = ".";
    }
    if (!stepwiseOnly.load()) {
        open_how how{};
        how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
        how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        std::string path(relative);
        for (int attempt = 0; attempt < kBeneathAttempts; ++attempt) {
            long opened = ::syscall(SYS_openat2, fd(), path.c_str(), &how, sizeof how);
            if (opened >= 0) {
                return UniqueFd(static_cast<int>(opened));
            }
            if (errno != EAGAIN) {
                break;
            }
        }
        if (errno == ENOSYS) {
            // Remembered, so that later lookups skip the call that is bound to fail.
            stepwiseOnly.store(true);
        } else if (errno != EXDEV && errno != EAGAIN) {
            return UniqueFd();
        }
        // EXDEV: the path left the root, or took an absolute link, which the host refuses
        // even when it points inside the drive: the stepwise way tells the two apart.
    }
    return OpenStepwise(relative, flags, mode);
}

// Turns an absolute link target into a path relative to the root, or nothing when it points
// elsewhere. The target must begin with '/'. With root "/srv/c", "/srv/c/x" gives "x" and "/srv/c"
// gives "."; "/srv/c2" is refused because a '/' has to follow the root. Any ".." left in the
// result is checked by the walk in OpenStepwise.
std::optional<std::string> HostDrive::BelowRoot(std::string_view target) const {
    const std::string& root = root_.native();
    if (root == "/") {
        return std::string(target.substr(1));
    }
    if (target == root) {
        return std::string(".");
    }
    if (target.size() > root.size() && target.compare(0, root.size(), root) == 0 &&
        target[root.size()] == '/') {
        return std::string(target.substr(root.size() + 1));
    }
    return std::nullopt;
}

UniqueFd HostDrive::OpenStepwise(std::string_view relative, int flags, mode_t mode) const {
    // The directories entered below the root, each opened from the one before by a single
    // name that is not followed; ".." leaves the last one, never the root.
    std::vector<UniqueFd> entered;
    auto here = [&]() { return entered.empty() ? fd() : entered.back().get(); };
    // Components still to walk; a link's target is put in front of them. For "a/l/f" where l
    // points to "../b", the queue after l is "..", "b", "f": ".." leaves a, then b is entered from
    // the root and f opened in it.
    std::deque<std::string> pending = Split(relative);
    int links = 0;
    flags |= O_CLOEXEC;
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            if (entered.empty()) {
                errno = EXDEV;
                return UniqueFd();
            }
            entered.pop_back();
            continue;
        }
        const bool last = pending.empty();
        // O_PATH with O_NOFOLLOW yields the node itself, even a link, without needing read
        // permission. What is examined below is then the very node that is entered or returned.
        UniqueFd node(::openat(here(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!node) {
            // A missing last name is created in the directory reached so far. This also serves a
            // dangling link whose target lies inside the drive, as its last component arrives here
            // after expansion.
            if (last && errno == ENOENT && (flags & O_CREAT) != 0) {
                return UniqueFd(::openat(here(), part.c_str(), flags | O_NOFOLLOW, mode));
            }
            return UniqueFd();
        }
        struct stat st {};
        if (::fstat(node.get(), &st) != 0) {
            return UniqueFd();
        }
        if (S_ISLNK(st.st_mode)) {
            if (last && (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) {
                errno = EEXIST;  // an exclusive create never follows a link
                return UniqueFd();
            }
            // The caller asked for the link itself: an O_PATH open gets it, any other open fails
            // with ELOOP, as the host's own open does.
            if (last && (flags & O_NOFOLLOW) != 0) {
                if ((flags & O_PATH) != 0) {
                    return node;
                }
                errno = ELOOP;
                return UniqueFd();
            }
            // Counts the links of the whole walk, so links that point at each other end in ELOOP
            // instead of looping forever.
            if (++links > kMaxLinks) {
                errno = ELOOP;
                return UniqueFd();
            }
            std::optional<std::string> target = ReadLink(node.get());
            if (!target) {
                return UniqueFd();
            }
            if (target->empty()) {
                errno = ENOENT;
                return UniqueFd();
            }
            if (target->front() == '/') {
                std::optional<std::string> below = BelowRoot(*target);
                if (!below) {
                    errno = EXDEV;
                    return UniqueFd();
                }
                // An absolute target starts again from the root, so the directories entered so far
                // no longer apply.
                entered.clear();
                *target = std::move(*below);
            }
            std::deque<std::string> expanded = Split(*target);
            if (expanded.empty()) {
                expanded.emplace_back(".");
            }
            pending.insert(pending.begin(), expanded.begin(), expanded.end());
            continue;
        }
        if (!last) {
            if (!S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                return UniqueFd();
            }
            entered.push_back(std::move(node));
            continue;
        }
        if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) {
            errno = EEXIST;
            return UniqueFd();
        }
        if ((flags & O_PATH) != 0) {
            if ((flags & O_DIRECTORY) != 0 && !S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                return UniqueFd();
            }
            return node;
        }
        // An O_PATH node cannot be read or written, so the file is opened again by name.
        // O_NOFOLLOW turns a link swapped in since the check into ELOOP, which sends the name
        // round the loop once more.
        UniqueFd fd(::openat(here(), part.c_str(), flags | O_NOFOLLOW, mode));
        if (!fd && errno == ELOOP && ++links <= kMaxLinks) {
            pending.push_front(std::move(part));  // it became a link meanwhile: read it
            continue;
        }
        return fd;
    }
    // The path ends at a directory: the root, or one reached through ".." or a link.
    if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) {
        errno = EEXIST;
        return UniqueFd();
    }
    // O_CREAT is dropped since the directory exists and the host refuses that flag on one. An open
    // for writing still fails with EISDIR.
    return UniqueFd(::openat(here(), ".", flags & ~O_CREAT, mode));
}

// The O_PATH fallback needs search permission alone; such a descriptor serves for lookups by name
// but not for listing.
UniqueFd HostDrive::OpenDirectory(std::string_view relative) const {
    UniqueFd dir = OpenBeneath(relative, O_RDONLY | O_DIRECTORY);
    if (!dir && errno == EACCES) {
        dir = OpenBeneath(relative, O_PATH | O_DIRECTORY);
    }
    return dir;
}

// Opens a located entry, preferably by its name in the parent held since Locate, which saves
// resolving the path again. The root, existing links, O_PATH opens and entries without a held
// parent go through OpenBeneath.
UniqueFd HostDrive::OpenEntry(const HostEntry& entry, int flags, mode_t mode) const {
    // An O_PATH open of a link that appeared meanwhile would give the link itself: those go
    // below the root.
    const bool byName = entry.parent && entry.name != "." &&
                        (!entry.exists || !S_ISLNK(entry.link.st_mode)) && (flags & O_PATH) == 0;
    if (byName) {
        UniqueFd fd(::openat(entry.parent->get(), entry.name.c_str(),
                             flags | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd || errno != ELOOP) {
            return fd;
        }
        // It became a link meanwhile: followed as every lookup follows one.
    }
    return OpenBeneath(entry.relative, flags, mode);
}

// Gives the directory that holds the entry, or null with errno set. The parent held since the
// lookup is preferred, so the change lands in the directory that was searched even if it has been
// renamed since.
SharedDir HostDrive::OpenParent(const HostEntry& entry) const {
    if (entry.parent) {
        return entry.parent;
    }
    UniqueFd dir = OpenBeneath(entry.parentRelative, O_PATH | O_DIRECTORY);
    if (!dir) {
        return nullptr;
    }
    return std::make_shared<const UniqueFd>(std::move(dir));
}

// Opens a directory found by Locate, reusing the cached descriptor when the path still names the
// same node. The cached descriptor keeps its inode in use, so a new directory at that path cannot
// carry the same number and be mistaken for it. A link is opened afresh each time, since its
// target may change without the link's own node changing.
SharedDir HostDrive::EnterDirectory(const std::string& relative, const struct stat& entry) const {
    const bool plain = S_ISDIR(entry.st_mode);
    if (plain) {
        auto it = entered_.find(relative);
        if (it != entered_.end() && SameNode(it->second.st, entry)) {
            return it->second.fd;
        }
    }
    UniqueFd opened = OpenDirectory(relative);
    if (!opened) {
        return nullptr;
    }
    auto dir = std::make_shared<const UniqueFd>(std::move(opened));
    struct stat st {};
    // Stored just when the opened directory is the one the lookup described; a rename in between
    // would otherwise tie the path to the wrong node.
    if (plain && ::fstat(dir->get(), &st) == 0 && SameNode(st, entry)) {
        constexpr std::size_t kMaxEntered = 64;
        // The cache is emptied whole at 64 entries, which bounds the open descriptors. Directories
        // in use elsewhere stay open through their shared pointers.
        if (entered_.size() >= kMaxEntered) {
            entered_.clear();
        }
        entered_[relative] = Entered{dir, st};
    }
    return dir;
}

// Walks the parts from the root, replacing each by its spelling on the host. After a missing
// directory the rest is kept as given: for {"docs", "new", "a.txt"} with just "Docs" present,
// relative is "Docs/new/a.txt", parentExists is false and parent stays null. A missing entry still
// returns true; false means that a directory on the way leads out of the drive.
bool HostDrive::Locate(const std::vector<std::string>& parts, HostEntry& out) const {
    // Built whole, not assigned piece by piece: GCC 12 takes literal assignments to a string just
    // emptied for overlapping copies (-Wrestrict) in optimised builds.
    out = HostEntry{.parts = {},
                    .relative = ".",
                    .parentRelative = ".",
                    .name = ".",
                    .link = {},
                    .parent = {},
                    .foundAtRoot = false};
    SharedDir dir = fd_;
    bool present = dir != nullptr;
    if (parts.empty()) {
        out.exists = out.parentExists = out.foundAtRoot = present;
        if (present) {
            ::fstat(dir->get(), &out.link);
        }
        return true;
    }
    std::string relative;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        out.parentExists = present;
        std::optional<FoundName> found;
        if (present) {
            found = FindEntry(dir->get(), parts[i]);
        }
        if (i == 0) {
            out.foundAtRoot = found && found->described;
        }
        const std::string& name = found ? found->name : parts[i];
        out.parentRelative = relative.empty() ? "." : relative;
        relative += relative.empty() ? name : "/" + name;
        out.parts.push_back(name);
        if (last) {
            out.name = name;
            out.exists = found && found->described;
            if (out.exists) {
                out.link = found->st;
            }
            if (present) {
                out.parent = std::move(dir);
            }
            break;
        }
        present = false;
        // Cleared first, so a part that is missing, is a file or cannot be opened leaves the
        // remaining parts without a directory to search.
        if (found && found->described) {
            dir = EnterDirectory(relative, found->st);
            if (dir) {
                present = true;
            } else if (errno == EXDEV) {
                return false;
            }
        }
    }
    out.relative = relative;
    return true;
}

// Appends the wanted entries to out. Links are described by their targets, so a link to a
// directory is listed as a directory. relative must name the same directory as dir, because link
// targets are resolved through it from the root.
bool HostDrive::List(int dir, std::string_view relative,
                     const std::function<bool(std::string_view)>& wanted,
                     std::vector<HostListed>& out) const {
    std::unique_ptr<DIR, DirCloser> d = ReadDirectory(dir);
    if (!d) {
        return false;
    }
    std::string prefix = relative.empty() || relative == "." ? "" : std::string(relative) + "/";
    while (const dirent* e = ::readdir(d.get())) {
        std::string_view name = e->d_name;
        if (name == "." || name == ".." || !wanted(name)) {
            continue;
        }
        HostListed entry;
        entry.name = std::string(name);
        if (::fstatat(dir, e->d_name, &entry.st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;  // gone meanwhile
        }
        if (S_ISLNK(entry.st.st_mode)) {
            UniqueFd target = OpenBeneath(prefix + entry.name, O_PATH);
            if (target) {
                if (::fstat(target.get(), &entry.st) != 0) {
                    continue;
                }
            } else if (errno == EXDEV) {
                // The target lies outside the drive: the entry is listed with the link's own
                // description and marked.
                entry.leaves = true;
            } else {
                continue;  // a link that leads nowhere
            }
        }
        out.push_back(std::move(entry));
    }
    return true;
}

int HostDrive::MakeDirectory(const HostEntry& entry) const {
    SharedDir dir = OpenParent(entry);
    if (!dir) {
        return errno;
    }
    return ::mkdirat(dir->get(), entry.name.c_str(), kNewDirectoryMode) == 0 ? 0 : errno;
}

int HostDrive::Remove(const HostEntry& entry, int64_t& freed) const {
    SharedDir dir = OpenParent(entry);
    if (!dir) {
        return errno;
    }
    // Measured before the unlink, as the name cannot be looked up afterwards.
    freed = FileSize(dir->get(), entry.name);
    if (::unlinkat(dir->get(), entry.name.c_str(), 0) != 0) {
        freed = 0;
        return errno;
    }
    return 0;
}

int HostDrive::RemoveDirectory(const HostEntry& entry) const {
    SharedDir dir = OpenParent(entry);
    if (!dir) {
        return errno;
    }
    // AT_REMOVEDIR makes the host refuse anything but an empty directory.
    return ::unlinkat(dir->get(), entry.name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

// The new name is passed apart from to, whose own name is the spelling found on the host: to may
// have found "README.TXT" while the entry is to be called "Readme.txt". replaced receives the size
// of an overwritten plain file and stays 0 on failure or when replace is false.
int HostDrive::Rename(const HostEntry& from, const HostEntry& to, const std::string& name,
                      bool replace, int64_t& replaced) const {
    replaced = 0;
    SharedDir fromDir = OpenParent(from);
    if (!fromDir) {
        return errno;
    }
    SharedDir toDir = OpenParent(to);
    if (!toDir) {
        return errno;
    }
    if (!replace) {
        return RenameNoReplace(fromDir->get(), from.name, toDir->get(), name);
    }
    // What the lookup found there a moment ago, when it is the entry replaced.
    const int64_t bytes = !to.exists || to.name != name ? FileSize(toDir->get(), name)
                          : S_ISREG(to.link.st_mode)    ? static_cast<int64_t>(to.link.st_size)
                                                        : 0;
    if (::renameat(fromDir->get(), from.name.c_str(), toDir->get(), name.c_str()) != 0) {
        return errno;
    }
    replaced = bytes;
    return 0;
}

// Compares the entries themselves, not what links lead to, and then their parents, so hard links
// in different directories count as different. Parents are compared by node because one directory
// can be reached by several paths.
bool HostDrive::SameEntry(const HostEntry& a, const HostEntry& b) const {
    if (!a.exists || !b.exists || !SameNode(a.link, b.link)) {
        return false;
    }
    SharedDir aDir = OpenParent(a);
    SharedDir bDir = OpenParent(b);
    struct stat x {};
    struct stat y {};
    return aDir && bDir && ::fstat(aDir->get(), &x) == 0 && ::fstat(bDir->get(), &y) == 0 &&
           SameNode(x, y);
}

int HostDrive::SetReadOnly(const HostEntry& entry, bool readOnly) const {
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer, and O_NOCTTY from
    // acquiring a terminal.
    UniqueFd fd = OpenEntry(entry, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    if (fd) {
        if (::fstat(fd.get(), &st) != 0) {
            return errno;
        }
        mode_t mode = WithWriteBits(st.st_mode, readOnly);
        // When the mode is already right, fchmod is skipped, so the call succeeds even on a file
        // whose mode this process may not change.
        return mode == (st.st_mode & 07777) || ::fchmod(fd.get(), mode) == 0 ? 0 : errno;
    }
    // EACCES means the file cannot be read, but its owner may still change its mode, so that is
    // done by name in the parent. For a link this would reach the link and not its target, so the
    // error stands.
    if (errno != EACCES || S_ISLNK(entry.link.st_mode)) {
        return errno;
    }
    SharedDir dir = OpenParent(entry);
    if (!dir) {
        return errno;
    }
    if (::fstatat(dir->get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    if (S_ISLNK(st.st_mode)) {
        return EACCES;  // it became a link meanwhile
    }
    mode_t mode = WithWriteBits(st.st_mode, readOnly);
    return ::fchmodat(dir->get(), entry.name.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int HostDrive::FreeBytes(uint64_t& bytes) const {
    struct statvfs info {};
    if (!fd_) {
        return ENOENT;
    }
    if (::fstatvfs(fd(), &info) != 0) {
        return errno;
    }
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
    // 4096 give 4096000 bytes. Widening before the product avoids overflow where those fields are
    // 32 bits wide.
    bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return 0;
}

}  // namespace dos::detail
