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
#include "platform/dos/host_drive.h"
#include "platform/dos/image_drive.h"
#include "platform/dos/unique_fd.h"

namespace dos {

// One open file of the handle table: a host file, or a file of a diskette image.
struct OpenFile {
    UniqueFd fd;
    char drive = 0;
    bool canRead = false;
    bool canWrite = false;
    std::shared_ptr<const image::Volume> volume;  // set for a file of an image
    image::VolumeFile imageFile;
    int64_t position = 0;  // of a file of an image
};

// One drive letter.
struct DriveState {
    detail::HostDrive host;  // the host directory; empty: no diskette inserted, or an image
    std::shared_ptr<detail::ImageDrive> image;  // the diskette image inserted, if any
    std::string problem;                        // why the diskette inserted cannot be used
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
    std::optional<DisketteRequest> request;
};

namespace detail {

// The error kept for LastError(), with the host's reason (an errno value, 0 for none) kept for
// LastHostError(). Every file service starts with Succeed() and sets a failure with Fail() or
// FailHost(), which return false so that failures read `return Fail(Error::NotFound);`.
void SetLastError(Error error, int hostError = 0);
inline void Succeed() {
    SetLastError(Error::None);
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

// A DOS path resolved to the host.
struct Resolved {
    char drive = 0;
    const HostDrive* hostDrive = nullptr;  // null on an image drive
    const ImageDrive* imageDrive = nullptr;
    image::VolumeEntry imageEntry;   // on an image drive: the entry, when it exists
    HostEntry entry;                 // where it lies below the drive's root
    std::filesystem::path host;      // the host path (existing names in their host spelling)
    std::vector<std::string> parts;  // the components in that spelling
    bool exists = false;             // the whole path names an existing entry
    bool parentExists = false;       // the directory that holds the last component exists
    bool isRoot = false;
    bool isLink = false;          // the last component is a host link
    bool writeProtected = false;  // on a host directory that is only read

    // Opens what the path names below the drive's root (a link inside the drive followed).
    // Invalid with errno set on failure (EXDEV: the path leads out of the drive).
    UniqueFd Open(int flags, mode_t mode = 0) const {
        return hostDrive->OpenEntry(entry, flags, mode);
    }
    // Opens the directory that holds the last component, for the *at calls on its name.
    UniqueFd OpenParent() const {
        return hostDrive->OpenBeneath(entry.parentRelative, O_PATH | O_DIRECTORY);
    }
};
// Resolves a path. Sets an error and returns nullopt for a malformed path (Invalid), a missing
// drive (BadDrive), a diskette drive without a diskette (NotFound), or a path whose directories
// lead out of its drive's host directory through a host link (Denied).
std::optional<Resolved> Resolve(FileSystem::Impl& fs, std::string_view path);
// Opens what a resolved path names and describes it (st); fails with the DOS error and returns
// an invalid descriptor when it cannot.
UniqueFd OpenTarget(const Resolved& r, int flags, struct stat& st);

// The failure of a change on an image drive or a write-protected host directory.
inline bool FailOnImage(const Resolved& r) {
    return (r.imageDrive != nullptr || r.writeProtected) && !Fail(Error::WriteProtect);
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

// Starts writing a file's data to the disk in the background and returns at once.
void StartWriteOut(int fd);

// Whether host file modes have no write bits (the read-only attribute).
inline bool ModeReadOnly(mode_t mode) {
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace detail
}  // namespace dos
