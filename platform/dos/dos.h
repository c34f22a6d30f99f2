// MS-DOS file services over drive letters mapped to host directories (or to diskette images,
// or to trees of files held in memory).
//
// Programs name files by DOS path: a drive letter and colon, backslash separators (a forward
// slash is accepted too), names of at most 8 characters and an extension of at most 3. Names
// resolve without regard to case: an existing name keeps its host spelling, a new one is spelled
// as the program wrote it. Every call works on the file system of the current machine
// (platform/machine); launch builds one per run, tests build their own.
//
// Failures are reported as DOS did: -1 (or false) and an error kept in LastError(). No call
// throws; host I/O errors become these failures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dos/image/diskette_source.h"

namespace dos {

enum class Error : int {
    None = 0,
    NotFound = 2,      // file or path not found
    TooManyFiles = 4,  // no handle left
    Denied = 5,        // read-only, a directory where a file is wanted, not empty, ...
    BadHandle = 6,
    Exists = 80,  // the name is taken
    BadDrive = 15,
    NotSameDevice = 17,  // a rename from one drive to another
    DiskFull = 39,
    Invalid = 87,       // malformed path or argument
    WriteProtect = 19,  // a change on a drive that cannot be written (a diskette image)
    ReadFault = 30,     // a read of damaged media
    Fault = 31,         // a host I/O error with no closer DOS meaning
};

// The error of the last failed call (None after a call that succeeded).
Error LastError();
// The host's reason for that failure, as an errno value for messages; 0 when the failure had no
// host cause (a check of the file services themselves).
int LastHostError();
// The reason for the last failure in the host's words (strerror): the host's own error where
// the host refused, else the host error nearest to LastError(); empty after a success.
std::string LastErrorText();
// Why a diskette image last failed a read, in words, with the image's name ("/d/disk2.img: the
// directory \SUB cannot be read (its cluster chain loops)"), and forgets it; empty when no
// image has failed since it was last taken. The DOS error of such a failure is only ReadFault.
std::string TakeMediaProblem();
// The host error (errno value) nearest to a DOS error, for messages; 0 for None.
int HostErrorOf(Error error);

using Handle = int;  // -1 is no handle
inline constexpr Handle kNoHandle = -1;

// Open modes, combined with |.
enum OpenFlags : unsigned {
    kRead = 0x0000,       // read only
    kWrite = 0x0001,      // write only
    kReadWrite = 0x0002,  // read and write
    kCreate = 0x0100,     // create when missing
    kTruncate = 0x0200,   // empty an existing file
    kExclusive = 0x0400,  // with kCreate: fail when the file exists
};

// Opens a file. A read-only file cannot be opened for writing (Denied). Directories cannot be
// opened. A new file is spelled as given.
Handle Open(std::string_view path, unsigned flags);
// Creates or empties a file, opened for reading and writing.
Handle Create(std::string_view path);
// Returns the count read (0 at the end), or -1.
int64_t Read(Handle h, std::span<std::byte> buffer);
// Returns the count written; on a full disk a write falls short (a count below the size and
// LastError() DiskFull); -1 on other failures. A write of no bytes changes nothing (SetLength
// cuts a file).
int64_t Write(Handle h, std::span<const std::byte> data);
enum class Whence { Begin = 0, Current = 1, End = 2 };
// Returns the new position, or -1. Seeking before the start fails.
int64_t Seek(Handle h, int64_t offset, Whence whence);
// Copies up to count bytes from the present position of `from` to the present position of `to`
// in one step, inside the host's kernel where it can (through a page-aligned buffer where it
// cannot), as a Read of count bytes followed by a Write of what was read would: `read` is the
// bytes taken from `from` (0 at its end, -1 when reading failed), `written` the bytes stored,
// fewer than read only on a full disk (LastError() DiskFull) or a failed write. Both positions
// move on as Read and Write would move them.
struct RangeCopy {
    int64_t read = 0;
    int64_t written = 0;
};
RangeCopy CopyRange(Handle from, Handle to, int64_t count);
int64_t Length(Handle h);
// Cuts or extends the file to length bytes (extended with zeros); the position stays. Fails
// with DiskFull when the drive has no room for the extension.
bool SetLength(Handle h, int64_t length);
// Writes the file's data through to the host (fsync). Returns false on failure.
bool Flush(Handle h);
// Gives the open file `to` the host permission bits of the open file `from`, through the files
// themselves (never by name, so that no link put in a name's place takes them). Nothing for
// files that are no host files. Returns false on failure.
bool CopyAccess(Handle from, Handle to);
// Starts writing the file's data to the disk and returns without waiting; a Flush (or
// FlushTogether) later then waits for less. false only for a handle that is not open.
bool StartFlush(Handle h);
// Writes the data of several open files through to the host at once, as a Flush of each would,
// in about the time of one Flush: the host gets all the writes together and commits them with
// as few disk cache flushes as it can. Returns false when any failed (the others are still
// written through); BadHandle, before anything is written, when a handle is not open.
bool FlushTogether(std::span<const Handle> handles);
// FlushTogether in the background: started here, it goes on while the program does, and Wait
// returns what FlushTogether would have (BadHandle when a handle was not open at the start).
// The files may be closed meanwhile. An object that was never waited for waits at its end.
class PendingFlush {
  public:
    PendingFlush() = default;  // nothing to wait for: Wait returns true
    ~PendingFlush();
    PendingFlush(PendingFlush&&) noexcept = default;
    PendingFlush& operator=(PendingFlush&& other) noexcept {
        if (this != &other) {
            PendingFlush gone(std::move(*this));
            state_ = std::move(other.state_);
        }
        return *this;
    }
    bool Wait();

  private:
    friend PendingFlush StartFlushTogether(std::span<const Handle> handles);
    struct State;
    std::shared_ptr<State> state_;
};
PendingFlush StartFlushTogether(std::span<const Handle> handles);
bool Close(Handle h);

// access(): mode 0 existence (files and directories), 2 writable, 4 readable, 6 both.
// Returns 0 when allowed, -1 otherwise.
int Access(std::string_view path, int mode);
inline bool Exists(std::string_view path) {
    return Access(path, 0) == 0;
}
bool IsDirectory(std::string_view path);
// Whether two paths name one existing file or directory, however they are written: through
// host links inside their drives, or on two drives over one host directory. Files of diskette
// images are told apart by nothing but their paths: false for them.
bool SameFile(std::string_view a, std::string_view b);
bool IsReadOnly(std::string_view path);
// Read-only means no host write bits. Returns false on failure.
bool SetReadOnly(std::string_view path, bool readOnly);

bool Remove(std::string_view path);  // a file; a read-only file cannot be removed (Denied)
// Renames a file or directory; fails when the new name exists (Exists).
bool Rename(std::string_view from, std::string_view to);
// Renames a file over an existing file of that name in one step (the host's atomic rename);
// the old file is replaced whole. A read-only target is refused (Denied).
bool Replace(std::string_view from, std::string_view to);

// Files that Replace put others in the place of, held open so that the host gives back their
// space later, when they are released. On some hosts giving back the space of a file waits for
// the disk (told of every freed block); released together, the waits overlap.
class HeldFiles {
  public:
    HeldFiles() = default;
    ~HeldFiles();  // releases
    HeldFiles(const HeldFiles&) = delete;
    HeldFiles& operator=(const HeldFiles&) = delete;
    // Gives back the space of every file held, the host's calls side by side.
    void ReleaseTogether();
    // The same, one after another, in the file services' background thread while the program
    // goes on; the next release (or the end of this object) waits for it first.
    void ReleaseInBackground();
    // Takes over a host descriptor of a replaced file.
    void Hold(int fd);

  private:
    std::vector<int> fds_;
    uint64_t released_ = 0;  // the background task that releases the files handed over last
};
// Replace, with the replaced file held until `held` is released.
bool Replace(std::string_view from, std::string_view to, HeldFiles& held);
// Remove, with the removed file held until `held` is released.
bool Remove(std::string_view path, HeldFiles& held);
// Replace, keeping the replaced file for its space: where it can be written over as a new file
// in from's place would be (it has no other name and nothing that a new file would not have),
// the two files' names are exchanged in one step, so that it stands whole under the name
// `from`, with the access of from's file, and `kept` is true. Otherwise it is replaced and held
// in `held`, as Replace(from, to, held) does. A kept file is not to be written over before
// FlushDirectory has written both directories through: until then a crash of the machine may
// leave `to` naming it.
bool Replace(std::string_view from, std::string_view to, HeldFiles& held, bool& kept);
// Writes the entries of a directory through to the disk: the names changed in it stand after
// a crash of the machine. Returns false on failure.
bool FlushDirectory(std::string_view path);
// Makes one directory; its parent must exist (NotFound), the name must be free (Exists).
bool MakeDirectory(std::string_view path);
// Removes an empty directory (Denied when not empty, a root, or the working directory of its
// drive or above it).
bool RemoveDirectory(std::string_view path);

// A lock held on a directory itself: an flock() on the host directory's own descriptor, opened
// below its drive's root. Every process that locks that host directory waits for it or is
// refused, whatever drive letters map it, whichever user runs it and wherever its runtime
// directory is. A directory of a medium that no other process sees (held in memory, a diskette
// image) is locked by the taking alone. The lock goes with the object.
class DirectoryLock {
  public:
    enum class State { Held, Busy, Failed };
    DirectoryLock() = default;
    DirectoryLock(DirectoryLock&& other) noexcept
        : state_(other.state_), fd_(std::exchange(other.fd_, -1)) {
        other.state_ = State::Failed;
    }
    DirectoryLock& operator=(DirectoryLock&& other) noexcept {
        if (this != &other) {
            DirectoryLock gone(std::move(*this));
            state_ = std::exchange(other.state_, State::Failed);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    // Held; Busy when another holds it and `wait` is false; Failed with LastError() when the
    // directory cannot be had (NotFound, Denied, ...).
    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }

  private:
    friend DirectoryLock LockDirectory(std::string_view path, bool wait);
    State state_ = State::Failed;
    int fd_ = -1;
};
// Takes the lock of an existing directory, waiting for it when `wait`.
DirectoryLock LockDirectory(std::string_view path, bool wait);

// Attribute bits of directory entries.
enum Attribute : uint8_t {
    kAttrNormal = 0x00,
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrLabel = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};

struct SearchState;  // the rest of a search, private to the file system

// One directory entry, as find first and find next report it.
struct FindData {
    std::string name;                    // the 8.3 name in its host spelling
    uint8_t attrib = 0;                  // kAttr* bits
    uint32_t size = 0;                   // saturated at 0xFFFFFFFF
    uint16_t time = 0;                   // DOS packed time of the last write
    uint16_t date = 0;                   // DOS packed date of the last write
    std::shared_ptr<SearchState> state;  // a copy of the record goes on by itself
};

// Starts a search. pattern: a DOS path whose last part may hold the wildcards * and ?
// ("*.*" also matches names without an extension; as DOS matched, the name and the extension
// are matched separately and a lone "*" matches only names without an extension). attrib 0 lists
// plain files (read-only ones included); kAttrDirectory adds subdirectories ("." and ".." are not
// listed). Host names beginning with "." and names that are not valid 8.3 names are never listed.
// Entries come in name order. Returns 0 when an entry was found, else -1 (LastError NotFound).
int FindFirst(std::string_view pattern, unsigned attrib, FindData& data);
// Returns 0 when a further entry was found, else -1. A search lists the directory as it was
// when FindFirst ran, so entries may be deleted while it goes on.
int FindNext(FindData& data);

// Drives are numbered 1 for A: (as the DOS services number them).
int GetDrive();
bool SetDrive(int drive);
bool DriveExists(int drive);
// The free space of a drive in bytes, saturated at 0xFFFFFFFF; nullopt for a missing drive.
std::optional<uint32_t> FreeSpace(int drive);
// The working directory of the default drive, as "C:\PATH" (the root is "C:\").
std::string GetCurrentDirectory();
bool ChangeDirectory(std::string_view path);

// The full DOS form of a path: upper-case drive letter and colon, backslashes, "." and ".."
// folded (".." at a root stays there), trailing dots of a name dropped, relative paths taken
// from the working directory of their drive. The names keep the spelling given. nullopt when
// malformed: no text, a drive that is not a letter, or a name holding a control character or
// one of " * : < > ? |. Whether the drive exists is not asked.
std::optional<std::string> FullPath(std::string_view path);
// The host path a DOS path stands for (resolved without regard to case); nullopt when the
// drive does not exist, holds no host files (a diskette image, a drive held in memory), or the
// path is malformed.
std::optional<std::filesystem::path> HostPath(std::string_view path);
// For a drive held in memory (Config::memoryDrives), or one with a layer (Config::layered),
// whose changes no other process sees either, a number that tells it apart from every other such
// drive of the process; nullopt for a missing drive or one of host files.
std::optional<uint64_t> MemoryDriveId(char drive);
// What the layer over a drive (Config::layered) holds against the host directory below it.
struct LayerChange {
    enum class Action { Create, Replace, Delete, MakeDirectory, RemoveDirectory };
    Action action = Action::Create;
    std::string path;              // DOS form, "C:\VNOTES\README.TXT"
    std::optional<uint64_t> size;  // files: the new size (Delete: the size it had)
};
// Where a path on a layered drive that names a host link leads: the DOS path of the entry the
// link leads to inside its drive, "" for a link that leads out of it; nullopt when the path
// names no link of the host directory (or no layered drive).
std::optional<std::string> LayeredLinkTarget(std::string_view path);
// The changes of a layered drive, in path order (a path whose entry changed kind gives its
// removal first); empty for a drive without a layer.
std::vector<LayerChange> LayerChanges(char drive);
// The bytes of a plain file of the host directory below a layered drive at a DOS path (the
// layer ignored, a link not followed), read through its descriptor below the directory;
// nullopt when there is no plain file there or it holds more than maxBytes.
std::optional<std::string> ReadBelowLayer(std::string_view path, uint64_t maxBytes);
// The DOS form of a host path, through the drive map (the longest mapped host directory that
// holds it); nullopt when no drive holds it.
std::optional<std::string> DosPathOf(const std::filesystem::path& host);

bool IsValidName83(std::string_view name);
// DOS wildcard match of an 8.3 name against a pattern (both without regard to case).
bool MatchesPattern(std::string_view pattern, std::string_view name);

// ---- The machine's drives ----

struct DiskettesConfig {
    std::vector<std::filesystem::path> diskettes;  // in order; the first is inserted at start
    // What each diskette is (a host directory, an image, an archive member), one for each of
    // diskettes; empty: every diskette is the host directory of its path.
    std::vector<image::DisketteMedium> media;
};

// What was asked of a drive held in memory that leaves no trace in its files: each write
// through, in order ("flush DIR\NAME.EXT" for a file, "flush directory DIR" for a directory, by
// the path below the root; the root is ""), from whichever thread asked.
class MemoryDriveLog {
  public:
    void Put(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> Entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

// A drive held in memory: a tree of directories and files that no host file stands behind and
// no other process sees. It ends with the file system.
struct MemoryDriveConfig {
    // Its files at start: path below the root ("WINDOWS\WIN.INI", directories made as
    // needed) -> bytes.
    std::map<std::string, std::string> files{};
    // Its directories at start beside those that hold its files ("DATA", "WINDOWS\SYSTEM").
    std::set<std::string> directories{};
    uint64_t freeBytes = 64 * 1024 * 1024;  // bytes free at start (beside those files)
    // Files of those at start whose reads fail as on damaged media (ReadFault), by path below
    // the root -> the first read of each opening that fails (1: every read, 2: all but the
    // first).
    std::map<std::string, unsigned> failingReads{};
    // When given, told of every write through asked of the drive.
    std::shared_ptr<MemoryDriveLog> log{};
    // Every write through of a file fails, as on a disk that has gone bad (ReadFault).
    bool flushesFail = false;
};

struct Config {
    std::map<char, std::filesystem::path> drives;      // 'C' -> host directory
    std::map<char, MemoryDriveConfig> memoryDrives{};  // drives held in memory
    std::map<char, DiskettesConfig> floppies;          // diskette drives
    std::map<char, uint64_t> freeLimit;                // drive -> bytes free at start
    // Host directories (hard-disk drives or diskettes) that are only read: every change on
    // them fails with the write-protect error, as on a diskette image.
    std::set<char> writeProtected;
    // Hard-disk drives (of `drives`) whose host directories are only read: every change is kept
    // in a layer over the directory, apart from it, and reads go through to it where nothing
    // changed. Drive -> the scratch directory the layer makes when its files outgrow the memory
    // they may use (a mkdtemp template ending in XXXXXX; its files are unlinked, it goes at the
    // end; empty: none, the layer keeps all it holds in memory).
    std::map<char, std::filesystem::path> layered{};
    std::string workingDirectory;  // DOS form, e.g. "C:\"; empty: "C:\"
    // Nothing is written through to the disk: Flush, StartFlush, FlushTogether,
    // StartFlushTogether and FlushDirectory succeed at once without asking the drive (faster; a
    // crash of the machine soon after may lose what was written).
    bool unsafeIo = false;
};

// A diskette asked for by the program: the platform tells the front end, and the batch
// changer inserts it before the prompt is answered.
struct DisketteRequest {
    char drive = 0;
    int number = 0;  // 0-based position in the drive's list
    std::string label;
};

// The diskettes of a set, as the program's script names them, by the drive they go in.
struct DisketteSet {
    char drive = 0;
    std::vector<std::string> labels;  // in order: the first is the one the program starts from
};

class FileSystem {
  public:
    explicit FileSystem(Config config);
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    const Config& config() const;

    // The diskette changer. InsertDiskette fails for a drive that is not a diskette drive or
    // an index outside its list; -1 inserts none (the drive is empty).
    bool IsDisketteDrive(char drive) const;
    int DisketteCount(char drive) const;
    int InsertedDiskette(char drive) const;
    bool InsertDiskette(char drive, int index);
    // The volume label of the diskette in a drive ("" for none, or a host directory), and why
    // the last diskette inserted could not be used ("" when it could).
    std::string DisketteLabel(char drive) const;
    std::string DisketteProblem(char drive) const;

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

// Closes a handle when it goes out of scope.
class File {
  public:
    File() = default;
    explicit File(Handle h) : h_(h) {}
    ~File() { reset(); }
    File(File&& other) noexcept : h_(other.release()) {}
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    Handle get() const { return h_; }
    bool valid() const { return h_ != kNoHandle; }
    explicit operator bool() const { return valid(); }
    Handle release() {
        Handle h = h_;
        h_ = kNoHandle;
        return h;
    }
    void reset(Handle h = kNoHandle) {
        if (h_ != kNoHandle) {
            Close(h_);
        }
        h_ = h;
    }

  private:
    Handle h_ = kNoHandle;
};

}  // namespace dos
