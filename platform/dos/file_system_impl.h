// The inside of a file system: drive states, the handle table, and the helpers the file
// services share (path resolution, error keeping, free-space accounting). Private to
// platform/dos.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"

namespace dos {

// A host file descriptor, closed when it goes out of scope.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_ = -1;
};

// One open file of the handle table.
struct OpenFile {
    UniqueFd fd;
    char drive = 0;
    bool canRead = false;
    bool canWrite = false;
};

// One drive letter.
struct DriveState {
    std::filesystem::path root;  // canonical host directory; empty: no diskette inserted
    bool rootCanonical = false;  // false while the host directory did not exist yet
    bool diskette = false;
    int inserted = -1;                    // diskette drives: index in the list, -1 none
    std::vector<std::string> workingDir;  // components below the root, host spelling
    std::optional<uint64_t> freeLimit;    // bytes free at start, when limited
    int64_t added = 0;                    // bytes programs have added since (may go negative)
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

// The error kept for LastError(). Every file service starts with Succeed() and sets a failure
// with Fail(), which returns false so that failures read `return Fail(Error::NotFound);`.
void SetLastError(Error error);
inline void Succeed() {
    SetLastError(Error::None);
}
inline bool Fail(Error error) {
    SetLastError(error);
    return false;
}
// The DOS error for a host errno value.
Error ErrorFromErrno(int error);
// The DOS error for a host error code (from the error_code overloads of std::filesystem).
Error ErrorFromCode(const std::error_code& ec);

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
    std::filesystem::path host;      // the host path (existing names in their host spelling)
    std::vector<std::string> parts;  // the components in that spelling
    bool exists = false;             // the whole path names an existing entry
    bool parentExists = false;       // the directory that holds the last component exists
    bool isRoot = false;
};
// Resolves a path. Sets an error and returns nullopt for a malformed path (Invalid), a missing
// drive (BadDrive), a diskette drive without a diskette (NotFound), or a path that leaves its
// drive's host directory through a host link (Denied).
std::optional<Resolved> Resolve(FileSystem::Impl& fs, std::string_view path);

// Makes a drive's host directory canonical once it exists (it may be made after start).
void SettleRoot(DriveState& drive);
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

// Whether a host path has no write bits (the read-only attribute).
bool HostReadOnly(const std::filesystem::path& host);

}  // namespace detail
}  // namespace dos
