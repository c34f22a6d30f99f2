// The file system object: the drive map built from the configuration, the diskette changer,
// the current file system, and the error of the last call.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/ascii/ascii_case.h"
#include "platform/dos/file_system_impl.h"

namespace dos {

namespace {

Error lastError = Error::None;
FileSystem* current = nullptr;

// Sets a drive's host directory in its canonical form (absolute and normal while it does not
// exist; SettleRoot makes it canonical once it does).
void SetRoot(DriveState& drive, const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(dir, ec);
    drive.root = ec ? dir.lexically_normal() : absolute.lexically_normal();
    drive.rootCanonical = false;
    detail::SettleRoot(drive);
}

char DriveLetter(char c) {
    return detail::ToUpper(c);
}

}  // namespace

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.release();
    }
    return *this;
}

namespace detail {

void SetLastError(Error error) {
    lastError = error;
}

Error ErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return Error::NotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ENOTEMPTY:
        case EBUSY:
        case ETXTBSY:
            return Error::Denied;
        case EEXIST:
            return Error::Exists;
        case EXDEV:
            return Error::NotSameDevice;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return Error::DiskFull;
        case EMFILE:
        case ENFILE:
            return Error::TooManyFiles;
        case EBADF:
            return Error::BadHandle;
        case EINVAL:
        case EOVERFLOW:
            return Error::Invalid;
        default:
            return Error::Fault;
    }
}

Error ErrorFromCode(const std::error_code& ec) {
    if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
        return ErrorFromErrno(ec.value());
    }
    return Error::Fault;
}

char ToUpper(char c) {
    return ascii::ToUpper(c);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return ascii::EqualNoCase(a, b);
}

bool LessNoCase(std::string_view a, std::string_view b) {
    return ascii::LessNoCase(a, b);
}

void SettleRoot(DriveState& drive) {
    if (drive.rootCanonical || drive.root.empty()) {
        return;
    }
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::canonical(drive.root, ec);
    if (!ec) {
        drive.root = std::move(canonical);
        drive.rootCanonical = true;
    }
}

DriveState* FindDrive(FileSystem::Impl& fs, char letter) {
    auto it = fs.drives.find(DriveLetter(letter));
    return it == fs.drives.end() ? nullptr : &it->second;
}

}  // namespace detail

Error LastError() {
    return lastError;
}

FileSystem::FileSystem(Config config) : impl_(std::make_unique<Impl>()) {
    Impl& fs = *impl_;
    for (const auto& [letter, dir] : config.drives) {
        SetRoot(fs.drives[DriveLetter(letter)], dir);
    }
    for (const auto& [letter, floppy] : config.floppies) {
        DriveState& drive = fs.drives[DriveLetter(letter)];
        drive = DriveState{};
        drive.diskette = true;
        if (!floppy.diskettes.empty()) {
            drive.inserted = 0;
            SetRoot(drive, floppy.diskettes.front());
        }
    }
    for (const auto& [letter, bytes] : config.freeLimit) {
        if (DriveState* drive = detail::FindDrive(fs, letter)) {
            drive->freeLimit = bytes;
        }
    }
    fs.config = std::move(config);

    // The working directory: its drive becomes the default; a directory that does not exist
    // leaves that drive at its root.
    std::string_view wd = fs.config.workingDirectory;
    if (wd.size() >= 2 && wd[1] == ':') {
        char letter = DriveLetter(wd[0]);
        if (detail::FindDrive(fs, letter) != nullptr) {
            fs.defaultDrive = letter;
        }
    }
    if (!wd.empty()) {
        std::optional<detail::Resolved> r = detail::Resolve(fs, wd);
        std::error_code ec;
        if (r && r->exists && std::filesystem::is_directory(r->host, ec)) {
            fs.defaultDrive = r->drive;
            fs.drives[r->drive].workingDir = r->parts;
        }
    }
    detail::Succeed();
}

FileSystem::~FileSystem() {
    if (current == this) {
        current = nullptr;
    }
}

const Config& FileSystem::config() const {
    return impl_->config;
}

bool FileSystem::IsDisketteDrive(char drive) const {
    auto it = impl_->drives.find(DriveLetter(drive));
    return it != impl_->drives.end() && it->second.diskette;
}

int FileSystem::DisketteCount(char drive) const {
    auto it = impl_->config.floppies.find(DriveLetter(drive));
    if (it == impl_->config.floppies.end()) {
        // The configuration may spell the letter in lower case.
        for (const auto& [letter, floppy] : impl_->config.floppies) {
            if (DriveLetter(letter) == DriveLetter(drive)) {
                return static_cast<int>(floppy.diskettes.size());
            }
        }
        return 0;
    }
    return static_cast<int>(it->second.diskettes.size());
}

int FileSystem::InsertedDiskette(char drive) const {
    auto it = impl_->drives.find(DriveLetter(drive));
    if (it == impl_->drives.end() || !it->second.diskette) {
        return -1;
    }
    return it->second.inserted;
}

bool FileSystem::InsertDiskette(char drive, int index) {
    DriveState* state = detail::FindDrive(*impl_, drive);
    if (state == nullptr || !state->diskette || index < -1 || index >= DisketteCount(drive)) {
        return false;
    }
    state->inserted = index;
    state->workingDir.clear();
    state->root.clear();
    if (index >= 0) {
        for (const auto& [letter, floppy] : impl_->config.floppies) {
            if (DriveLetter(letter) == DriveLetter(drive)) {
                SetRoot(*state, floppy.diskettes[static_cast<std::size_t>(index)]);
                break;
            }
        }
    }
    return true;
}

void FileSystem::RequestDiskette(DisketteRequest request) {
    request.drive = DriveLetter(request.drive);
    impl_->request = std::move(request);
}

std::optional<DisketteRequest> FileSystem::PendingRequest() const {
    return impl_->request;
}

void FileSystem::ClearRequest() {
    impl_->request.reset();
}

FileSystem& Current() {
    if (current == nullptr) {
        std::fputs("dos: no file system is installed\n", stderr);
        std::abort();
    }
    return *current;
}

bool HasCurrent() {
    return current != nullptr;
}

ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(current) {
    current = &fs;
}

ScopedFileSystem::~ScopedFileSystem() {
    current = previous_;
}

}  // namespace dos
