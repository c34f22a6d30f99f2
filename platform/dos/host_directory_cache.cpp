// The directories that lookups below a host drive's root entered, kept open by their path with
// the index of their names, and the drive's own changes told to those indexes.
#include "platform/dos/host_directory_cache.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "platform/dos/host_drive.h"

namespace dos::detail {

// Directories already opened are found again by relative path, provided the entry just looked up
// still has the same device and inode. EnterDirectory asks here before opening from the root, and
// stores what it opened. NamesChange works around a change in two steps: construction, before the
// change, samples whether each index is current, and Made, after it, updates or drops those
// indexes.
SharedDir DirectoryCache::Find(const std::string& relative, const struct stat& entry) const {
    auto it = entered_.find(relative);
    if (it != entered_.end() && SameNode(it->second.st, entry)) {
        return it->second.dir;
    }
    return nullptr;
}

void DirectoryCache::Keep(const std::string& relative, SharedDir dir, const struct stat& st) {
    // A 65th path empties the whole map, while replacing a path already held does not. Directories
    // still in use survive through their shared pointers.
    if (entered_.size() >= kMaxEntered && !entered_.contains(relative)) {
        entered_.clear();
    }
    entered_[relative] = Entered{std::move(dir), st};
}

SharedDir HostDrive::EnterDirectory(const std::string& relative, const struct stat& entry) const {
    const bool plain = S_ISDIR(entry.st_mode);
    if (plain) {
        if (SharedDir kept = entered_.Find(relative, entry)) {
            return kept;
        }
    }
    UniqueFd opened = OpenDirectory(relative);
    if (!opened) {
        return nullptr;
    }
    auto dir = std::make_shared<const OpenedDirectory>(std::move(opened));
    struct stat st {};
    // The path is walked again by the open, so another directory may have been reached than the
    // one looked up. That one is returned but not kept. A link is never kept, its own inode not
    // being its target's.
    if (plain && ::fstat(dir->get(), &st) == 0 && SameNode(st, entry)) {
        entered_.Keep(relative, dir, st);
    }
    return dir;
}

SharedDir HostDrive::Directory(const HostEntry& dir) const {
    if (!dir.exists) {
        errno = ENOENT;
        return nullptr;
    }
    if (dir.relative == ".") {
        return fd_;
    }
    return EnterDirectory(dir.relative, dir.link);
}

NamesChange::NamesChange(SharedDir from, SharedDir to)
    : from_(std::move(from)), to_(std::move(to)) {
    // Sampled before the change: afterwards the directory differs from its index either way, and a
    // foreign change could not be told from the drive's own.
    fromCurrent_ = from_ && from_->names.Current(from_->get());
    toCurrent_ = to_ == from_ ? fromCurrent_ : to_ && to_->names.Current(to_->get());
}

void NamesChange::Made(std::string_view added, std::string_view removed) {
    if (from_ == to_) {
        if (from_ && fromCurrent_) {
            from_->names.Changed(from_->get(), added, removed);
        } else if (from_) {
            from_->names.Forget();
        }
        return;
    }
    // Two descriptors may stand for one directory: each index then learns the whole change.
    struct stat a {};
    struct stat b {};
    const bool named = !added.empty() || !removed.empty();
    // Renaming A to B through two descriptors of one directory, each index must lose A and gain B,
    // not just its own half.
    const bool one = named && from_ && to_ && ::fstat(from_->get(), &a) == 0 &&
                     ::fstat(to_->get(), &b) == 0 && SameNode(a, b);
    auto tell = [&](const SharedDir& dir, bool current, std::string_view add,
                    std::string_view remove) {
        if (!dir) {
            return;
        }
        if (current) {
            dir->names.Changed(dir->get(), add, remove);
        } else {
            dir->names.Forget();
        }
    };
    tell(from_, fromCurrent_, one ? added : std::string_view{}, removed);
    tell(to_, toCurrent_, added, one ? removed : std::string_view{});
}

}  // namespace dos::detail
