// A drive over a host directory. It holds an open descriptor of its root, and every lookup it
// makes resolves below that descriptor in one step that cannot follow a host link out of it
// (openat2 with RESOLVE_BENEATH; where the host has no openat2, component by component with
// links read and followed by hand, never above the root). Links that stay inside the drive are
// followed; a path that leaves it fails with EXDEV. Its parts: the lookups (host_drive.cpp),
// resolution below the root (host_resolution.cpp), the directories entered (host_directory_cache)
// with the index of their names (host_name_index), listing (host_listing) and the operations on
// entries (host_entry_operations.cpp, host_exchange.cpp). Private to platform/dos.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/host_directory_cache.h"
#include "platform/dos/unique_fd.h"

namespace dos::detail {

// An entry of a host drive found by its components, without regard to case.
struct HostEntry {
    std::vector<std::string> parts;  // the components in their host spelling
    std::string relative;            // the path below the root, "a/b/c" ("." for the root)
    std::string parentRelative;      // the path of the directory holding it ("." at the top)
    std::string name;                // the last component ("." for the root)
    bool exists = false;             // the entry itself exists (a link counts, followed or not)
    bool parentExists = false;       // the directory that holds it exists
    struct stat link {};             // the entry itself, not followed, when it exists
    // The directory that holds it, as the lookup found it (null when that does not exist).
    SharedDir parent;
    // The root held the first component (or the entry is the root, which exists).
    bool foundAtRoot = false;
};

// One entry of a directory listing.
struct HostListed {
    std::string name;
    struct stat st {};    // what the entry stands for (a link inside the drive followed)
    bool leaves = false;  // a link out of the drive: st is the link itself
};

class HostDrive {
  public:
    HostDrive() = default;
    // A drive over dir (made absolute); its descriptor is opened once dir exists.
    explicit HostDrive(const std::filesystem::path& dir);

    bool empty() const { return root_.empty(); }
    // The host directory: canonical once it has been opened.
    const std::filesystem::path& root() const { return root_; }
    // Opens the root's descriptor when the directory exists (it may be made after start, or
    // removed and made again). False while it does not exist.
    bool Settle();
    bool settled() const { return fd_ != nullptr; }
    int fd() const { return fd_ ? fd_->get() : -1; }

    // Opens a path below the root ("a/b/c", host spelling; "." for the root) with open(2)
    // flags, following links that stay inside the drive. Returns the descriptor, or an invalid
    // one with errno set: EXDEV when the path leads out of the drive.
    UniqueFd OpenBeneath(std::string_view relative, int flags, mode_t mode = 0) const;
    // Opens a directory below the root for listing (for lookups only when it cannot be read).
    UniqueFd OpenDirectory(std::string_view relative) const;
    // Opens a located entry as OpenBeneath(entry.relative) would: by its name in the directory
    // the lookup found, never through a link, when it is no link; else below the root.
    UniqueFd OpenEntry(const HostEntry& entry, int flags, mode_t mode = 0) const;

    // Finds the entry the components name: each existing name in its host spelling (the exact
    // name when it exists, else the first match in byte order, which the directory's name index
    // tells), a missing one as given. False with errno EXDEV when a directory on the way is a
    // link out of the drive.
    bool Locate(const std::vector<std::string>& parts, HostEntry& out) const;

    // The entries of an opened directory (relative: its path below the root) whose names
    // `wanted` accepts, "." and ".." never; links that lead nowhere are left out. False with
    // errno set when the directory cannot be read.
    bool List(int dir, std::string_view relative,
              const std::function<bool(std::string_view)>& wanted,
              std::vector<HostListed>& out) const;
    // Describes the entry `name` of an opened directory (relative: its path below the root)
    // as List would list it. False when it is gone or is a link that leads nowhere.
    bool DescribeListed(int dir, std::string_view relative, const std::string& name,
                        HostListed& out) const;
    // The existing directory a lookup located, with the index of its names: the one kept for
    // it when it was entered before and is still there.
    SharedDir Directory(const HostEntry& dir) const;

    // The operations on located entries. Each opens the directory that holds the entry below
    // the root in one step and acts on the entry's name there (never through a link); each
    // returns 0 or the host's errno (EXDEV: that directory leads out of the drive).
    int MakeDirectory(const HostEntry& entry) const;
    // Removes a file or a link; `freed`: the bytes its plain file held.
    int Remove(const HostEntry& entry, int64_t& freed) const;
    // Removes an empty directory (not a link to one).
    int RemoveDirectory(const HostEntry& entry) const;
    // Gives from's entry the name `name` in the directory that holds `to`: over an entry of
    // that name when `replace` (`replaced`: the bytes its plain file held), else failing with
    // EEXIST when there is one.
    int Rename(const HostEntry& from, const HostEntry& to, const std::string& name, bool replace,
               int64_t& replaced) const;
    // Exchanges the names of two plain files in one step, where to's file can be written over
    // as a new file in the place of from's would be: it has no other name, the owner and group
    // of from's file and, like it, no extended attributes (access lists, labels); its access
    // is then made from's. `exchanged` false, with nothing changed, where it cannot be or the
    // host cannot exchange names.
    int Exchange(const HostEntry& from, const HostEntry& to, bool& exchanged) const;
    // Writes the entries of a directory through to the disk.
    int FlushDirectory(const HostEntry& dir) const;
    // Whether two entries are one entry of one directory (names that differ only in case).
    bool SameEntry(const HostEntry& a, const HostEntry& b) const;
    // Clears (readOnly) or sets the owner's write bit of what the entry stands for: through a
    // descriptor of it, or by its name in its directory when it cannot be opened for reading
    // and is no link.
    int SetReadOnly(const HostEntry& entry, bool readOnly) const;
    // The bytes free for unprivileged use on the host file system of the root.
    int FreeBytes(uint64_t& bytes) const;

  private:
    // The directory that holds the entry: the one its lookup found, else opened below the root.
    // Null with errno set when it cannot be opened.
    SharedDir OpenParent(const HostEntry& entry) const;
    // The directory a lookup enters at `relative`, whose entry in the directory before it was
    // described as `entry` (not followed) a moment ago. A directory entered before is entered
    // again without a lookup from the root while that entry is still the same directory (so
    // it is still where the lookup from the root would find it); a link is followed below the
    // root. Null with errno set when it cannot be opened.
    SharedDir EnterDirectory(const std::string& relative, const struct stat& entry) const;
    UniqueFd OpenStepwise(std::string_view relative, int flags, mode_t mode) const;
    // The part of an absolute link target below the root, or nullopt when it lies outside.
    std::optional<std::string> BelowRoot(std::string_view target) const;

    std::filesystem::path root_;
    SharedDir fd_;
    mutable DirectoryCache entered_;
};

// The name a directory holds for want without regard to case (want when it exists as written;
// else the first match in byte order, from the directory's name index), with the entry found
// described (not followed) in st; described is false when it could not be (it went meanwhile).
struct FoundName {
    std::string name;
    bool described = false;
    struct stat st {};
};
std::optional<FoundName> FindEntry(const OpenedDirectory& dir, const std::string& want);

// Makes every host drive resolve component by component, as where the host has no openat2
// (for tests of that way; it also becomes the way for good once openat2 is found missing).
void UseStepwiseResolution(bool stepwise);

}  // namespace dos::detail
