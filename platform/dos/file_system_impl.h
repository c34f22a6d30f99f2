// The inside of a file system: drive states, the handle table, and the helpers the file
// services share (path resolution, error keeping, free-space accounting). Private to
// platform/dos.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/drive.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/image/volume.h"
#include "platform/dos/unique_fd.h"
#include "platform/machine/machine.h"

namespace dos {

// One open file of the handle table, of whichever kind its drive is.
struct OpenFile {
    std::unique_ptr<detail::DriveFile> file;
    char drive = 0;
    bool canRead = false;
    bool canWrite = false;
    // The host descriptor of a host file; -1 for a file that is none.
    int HostDescriptor() const { return file->HostDescriptor(); }
};

// One drive letter.
struct DriveState {
    // The medium: a host directory, a diskette image, a tree in memory; none when no diskette
    // is inserted (or the one inserted cannot be used).
    std::unique_ptr<detail::Drive> medium;
    std::string problem;  // why the diskette inserted cannot be used
    bool diskette = false;
    int inserted = -1;                    // diskette drives: index in the list, -1 none
    std::vector<std::string> workingDir;  // components below the root, host spelling
    std::optional<uint64_t> freeLimit;    // bytes free at start, when limited
    // Bytes programs have added since (may go negative); on a diskette drive, to the diskette
    // in it. The limit holds for each diskette: a new one starts with all of it, and what was
    // added to one taken out (by index) is kept for when it comes back.
    int64_t added = 0;
    std::map<int, int64_t> addedToOthers;
};

// Handles are small integers from kFirstHandle on; 0 to 4 belong to the standard devices.
inline constexpr Handle kFirstHandle = 5;
inline constexpr std::size_t kMaxOpenFiles = 64;

struct FileSystem::Impl {
    Config config;
    std::map<char, DriveState> drives;
    char defaultDrive = 'C';
    std::array<std::unique_ptr<OpenFile>, kMaxOpenFiles> handles;
};

namespace detail {

// The inside of the current machine's file system.
inline FileSystem::Impl& Files() {
    return machine::Current().files().impl();
}

// The error kept for LastError(), with the host's reason (an errno value, 0 for none) kept for
// LastHostError(). Every file service starts with Succeed() and sets a failure with Fail() or
// FailHost(), which return false so that failures read `return Fail(Error::NotFound);`.
void SetLastError(Error error, int hostError = 0);
// Keeps why a diskette image failed a read, for TakeMediaProblem().
void NoteMediaProblem(std::string problem);
inline void Succeed() {
    SetLastError(Error::None);
}
// Whether the machine writes nothing through to the disk (Config::unsafeIo).
inline bool UnsafeIo() {
    return Files().config.unsafeIo;
}
inline bool Fail(Error error) {
    SetLastError(error);
    return false;
}
// The DOS error for a host errno value.
Error ErrorFromErrno(int error);
// A failure of the host (errno value): its DOS error, and the host's reason beside it.
inline bool FailHost(int hostError) {
    SetLastError(ErrorFromErrno(hostError), hostError);
    return false;
}
// A failed lookup below a drive's root: a path that leads out of the drive is refused
// (Denied); other failures as FailHost.
inline bool FailLookup(int hostError) {
    return hostError == EXDEV ? Fail(Error::Denied) : FailHost(hostError);
}

char ToUpper(char c);
bool EqualNoCase(std::string_view a, std::string_view b);
bool LessNoCase(std::string_view a, std::string_view b);

// A DOS path taken apart: its drive and the components below the drive's root, "." and ".."
// folded, as the program spelled them.
struct DosPath {
    char drive = 0;
    std::vector<std::string> parts;
};
// Parses a path against the working directory of its drive. Sets Invalid and returns nullopt
// when malformed.
std::optional<DosPath> ParsePath(const FileSystem::Impl& fs, std::string_view path);
// "C:\A\B" from a parsed path.
std::string FormatPath(char drive, const std::vector<std::string>& parts);

// A DOS path resolved on its drive.
struct Resolved {
    char drive = 0;
    Drive* medium = nullptr;         // the drive's kind
    std::vector<std::string> parts;  // the components, existing names in the drive's spelling
    bool exists = false;             // the whole path names an existing entry
    bool parentExists = false;       // the directory that holds the last component exists
    bool isRoot = false;
    bool isLink = false;          // the last component is a host link
    bool writeProtected = false;  // on a drive the configuration keeps from being changed
    // What the kinds keep of the entry: where it lies below a host drive's root and its host
    // path; the entry of an image.
    HostEntry entry;
    std::filesystem::path host;
    image::VolumeEntry imageEntry;

    // The last component ("" for the root).
    const std::string& name() const {
        static const std::string kNone;
        return parts.empty() ? kNone : parts.back();
    }
};
// Resolves a path. Sets an error and returns nullopt for a malformed path (Invalid), a missing
// drive (BadDrive), a diskette drive without a diskette (NotFound), or a path whose directories
// lead out of its drive's host directory through a host link (Denied).
std::optional<Resolved> Resolve(FileSystem::Impl& fs, std::string_view path);
// What an existing resolved path stands for, as its drive tells it.
inline bool Describe(const Resolved& r, EntryInfo& info) {
    return r.medium->Describe(r, info);
}
// Whether a resolved path is an existing directory (no error kept when it is not).
bool IsExistingDirectory(const Resolved& r);

// The failure of a change on a drive that cannot be changed (a diskette image) or that the
// configuration write-protects.
inline bool FailOnImage(const Resolved& r) {
    return (!r.medium->Writable() || r.writeProtected) && !Fail(Error::WriteProtect);
}

// The open file of a handle, or nullptr when the handle is not open.
inline OpenFile* FindOpenFile(FileSystem::Impl& fs, Handle h) {
    if (h < kFirstHandle || h >= kFirstHandle + static_cast<Handle>(kMaxOpenFiles)) {
        return nullptr;
    }
    return fs.handles[static_cast<std::size_t>(h - kFirstHandle)].get();
}
// The drive of a letter, or nullptr.
DriveState* FindDrive(FileSystem::Impl& fs, char letter);
// Bytes the program may still add to a drive: the real free space of its host directory,
// bounded by its limit. nullopt when it cannot be queried.
std::optional<uint64_t> AvailableBytes(FileSystem::Impl& fs, char letter);
// Records bytes added to (positive) or given back by (negative) a drive's files.
void AccountBytes(FileSystem::Impl& fs, char letter, int64_t delta);

// Starts writing a host file's data to the disk in the background and returns at once.
void StartWriteOut(int fd);

// Whether host file modes have no write bits (the read-only attribute).
inline bool ModeReadOnly(mode_t mode) {
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace detail
}  // namespace dos
