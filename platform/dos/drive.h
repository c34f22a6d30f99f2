// A kind of drive: what the file services ask of the medium behind a drive letter (a host
// directory, a diskette image, a tree of files held in memory), and the files opened on it.
// The services check names, handles and the rules every kind shares; a kind finds entries,
// describes them and changes them. Failures set the DOS error (Fail, FailHost) as the
// services report it. Private to platform/dos.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/unique_fd.h"

namespace dos::detail {

struct Resolved;

// What an existing entry stands for (a link inside a host drive followed).
struct EntryInfo {
    enum class Kind { File, Directory, Other } kind = Kind::Other;  // Other: devices, pipes
    bool readOnly = false;  // no write permission: the read-only attribute
    bool readable = true;
    uint64_t size = 0;
    // One entry, through whichever of its names (and drives), has one identity: its node in
    // the space that numbers it (a host device; a drive that numbers its entries itself). A
    // kind that tells its entries apart by nothing else (an image) gives none.
    bool identified = false;
    uint64_t node = 0;
    uint64_t device = 0;
    const void* space = nullptr;  // the drive that numbers its entries; null for host devices

    bool isFile() const { return kind == Kind::File; }
    bool isDirectory() const { return kind == Kind::Directory; }
    bool SameNode(const EntryInfo& other) const {
        return identified && other.identified && node == other.node && device == other.device &&
               space == other.space;
    }
};

// A file opened on a drive. The handle table keeps whether it may be read and written; a kind
// is asked only for what the open allows.
class DriveFile {
  public:
    virtual ~DriveFile() = default;
    // The count read (0 at the end), or -1.
    virtual int64_t Read(std::span<std::byte> buffer) = 0;
    // Writes at the position and moves it on; the count written, short with `full` set when the
    // medium has no room for more; -1 when nothing could be written for another reason.
    virtual int64_t Write(std::span<const std::byte> data, bool& full) = 0;
    // The new position, or -1 (Invalid) for one before the start.
    virtual int64_t Seek(int64_t offset, Whence whence) = 0;
    virtual int64_t Position() = 0;
    virtual int64_t Length() = 0;
    // Cuts or extends the file with zeros; the position stays.
    virtual bool Truncate(int64_t length) = 0;
    virtual bool Flush() = 0;
    // Starts writing the file's data out without waiting for it.
    virtual void StartFlush() {}
    virtual bool Close() = 0;
    // The host descriptor of the file; -1 for a file that is no host file.
    virtual int HostDescriptor() const { return -1; }
};

// The position a seek of a file kept by position leads to (its present position and length
// given); -1 (Invalid) before the start or past the largest position.
int64_t SeekPosition(int64_t position, int64_t length, int64_t offset, Whence whence);

class Drive {
  public:
    virtual ~Drive() = default;

    // Finds what the components below the root name: fills the parts (existing names in the
    // drive's spelling, missing ones as given), exists and parentExists, and what the kind keeps
    // of the entry. False with the error set when the lookup itself fails.
    virtual bool Locate(const std::vector<std::string>& parts, Resolved& r) = 0;
    // Whether anything on the drive can be changed (a diskette image cannot).
    virtual bool Writable() const { return true; }
    // What an existing entry stands for; false with the error set when it cannot be told
    // (Denied for a host link out of the drive).
    virtual bool Describe(const Resolved& r, EntryInfo& info) const = 0;

    // The checks of an open before a handle is taken: write protection, the root, an exclusive
    // create over an existing name, a missing file or directory. False with the error set.
    virtual bool CheckOpen(const Resolved& r, unsigned flags) const;
    // Opens (and, when missing, creates) the file of a checked open; kTruncate empties it,
    // with the bytes given back accounted on the drive. nullptr with the error set.
    virtual std::unique_ptr<DriveFile> OpenFile(FileSystem::Impl& fs, const Resolved& r,
                                                unsigned flags) = 0;

    // The changes, on entries the services checked (a free name in an existing directory for
    // a new one; an existing entry of the right kind for the others).
    virtual bool MakeDirectory(const Resolved& r) = 0;
    virtual bool RemoveDirectory(const Resolved& r) = 0;
    // Removes a file; `freed`: the bytes it held.
    virtual bool Remove(const Resolved& r, int64_t& freed) = 0;
    // Gives from's entry the name `name` in the directory that holds `to`: over an entry of
    // that name when `replace` (`replaced`: the bytes its file held), else failing with Exists
    // when there is one.
    virtual bool Rename(const Resolved& from, const Resolved& to, const std::string& name,
                        bool replace, int64_t& replaced) = 0;
    // Puts from's file in the place of to's existing file and keeps to's file, whole, under
    // from's name, in one step, where to's file can be written over as a new file in from's
    // place would be: it has no other name and nothing that a new file would not have; its
    // access becomes from's. `exchanged` false, with nothing changed, where it cannot be or the
    // medium cannot exchange names.
    virtual bool Exchange(const Resolved& from, const Resolved& to, bool& exchanged);
    // Writes the entries of a directory through to the disk: the names changed in it stand
    // after a crash of the machine.
    virtual bool FlushDirectory(const Resolved& dir);
    // Whether two existing paths name one entry of one directory (names differing in case).
    virtual bool SameEntry(const Resolved& a, const Resolved& b) const = 0;
    virtual bool SetReadOnly(const Resolved& r, bool readOnly) = 0;

    // The entries of a directory whose names match the last part of a search pattern, for
    // find first (attrib as FindFirst takes it), in any order. False with the error set when
    // the path is no directory that can be listed.
    virtual bool Search(const Resolved& dir, std::string_view pattern, unsigned attrib,
                        std::vector<FindData>& out) const = 0;
    // The entries a search found: all at once, or, where next is set, one at a time in name
    // order as they are delivered (next fills in the next entry; false when none is left). A
    // copy of next goes on by itself from where the copy was made.
    struct FoundNames {
        std::vector<FindData> entries;
        std::function<bool(FindData&)> next;
    };
    // Search, for a medium that can give its entries one at a time; by default all at once.
    virtual bool SearchNames(const Resolved& dir, std::string_view pattern, unsigned attrib,
                             FoundNames& out) const {
        return Search(dir, pattern, attrib, out.entries);
    }

    // The bytes the medium has free; nullopt with the error set when it cannot be told.
    virtual std::optional<uint64_t> FreeBytes() = 0;
    // The host path of an entry; nullopt (NotFound) on a drive that has no host files.
    virtual std::optional<std::filesystem::path> HostPath(const Resolved& r) const;
    // The host directory of the drive (canonical once it can be opened); empty when none.
    virtual std::filesystem::path HostRoot() { return {}; }
    // Opens a file that a replace is about to put another in the place of, for holding it
    // until its space is given back (an invalid descriptor where there is nothing to hold).
    virtual UniqueFd OpenToHold(const Resolved&) const { return UniqueFd(); }
    // Opens an existing directory itself, for a lock held on it (an invalid descriptor, with
    // errno 0, on a medium that no other process sees or changes).
    virtual UniqueFd OpenDirectory(const Resolved&) const { return UniqueFd(); }
    // The volume label of the medium ("" for none).
    virtual std::string Label() const { return {}; }
    // For a drive held in memory, the number that tells it apart from every other of the
    // process; nullopt for a drive whose files other processes may see.
    virtual std::optional<uint64_t> MemoryId() const { return std::nullopt; }
};

}  // namespace dos::detail
