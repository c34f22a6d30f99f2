// The directories that lookups below a host drive's root entered (not through a link), kept
// open by their path below the root with what they were when opened, and with the index of
// their names: a directory entered again while its entry is still that directory is taken from
// here instead of being opened from the root again. Private to platform/dos.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos/host_name_index.h"
#include "platform/dos/unique_fd.h"

namespace dos::detail {

// A directory below a drive's root, opened, with the index of its names.
struct OpenedDirectory {
    explicit OpenedDirectory(UniqueFd dir) : fd(std::move(dir)) {}
    int get() const { return fd.get(); }

    UniqueFd fd;
    // Kept true by the lookups and changes of the drive, which are made one at a time.
    mutable NameIndex names;
};

// A directory, shared by the lookups that found it.
using SharedDir = std::shared_ptr<const OpenedDirectory>;

inline bool SameNode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

class DirectoryCache {
  public:
    // The directory kept for relative while `entry` (its entry in the directory before it, as
    // a lookup just described it, not followed) is the same node; else null.
    SharedDir Find(const std::string& relative, const struct stat& entry) const;
    // Keeps dir, opened at relative and described as st.
    void Keep(const std::string& relative, SharedDir dir, const struct stat& st);
    void Clear() { entered_.clear(); }

  private:
    static constexpr std::size_t kMaxEntered = 64;
    struct Entered {
        SharedDir dir;
        struct stat st {};
    };
    std::map<std::string, Entered, std::less<>> entered_;
};

// A change the drive makes to the names of one directory, or of two (a rename from one to the
// other), told to their name indexes once it is made: an index that agreed with its directory
// before the change is brought up to date with it; any other is read again when next needed.
class NamesChange {
  public:
    explicit NamesChange(SharedDir dir) : NamesChange(dir, dir) {}
    NamesChange(SharedDir from, SharedDir to);
    // The change is made: `added` now stands in to's directory, `removed` no longer in from's
    // (empty views for none).
    void Made(std::string_view added, std::string_view removed);

  private:
    SharedDir from_;
    SharedDir to_;
    bool fromCurrent_ = false;
    bool toCurrent_ = false;
};

}  // namespace dos::detail
