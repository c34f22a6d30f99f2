// The file system object: the drive map built from the configuration, the diskette changer,
// and the error of the last call.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "platform/ascii/ascii_case.h"
#include "platform/dos/file_system_impl.h"
#include "platform/dos/host_directory_drive.h"
#include "platform/dos/image_drive.h"
#include "platform/dos/memory_drive.h"
#include "platform/dos/overlay_drive.h"

namespace dos {

namespace {

// Kept once for the program and not per FileSystem object, so the next file service overwrites it.
// A caller must read it before making another call.
Error lastError = Error::None;
int lastHostError = 0;     // the host's errno behind lastError, 0 when the host was not asked
std::string mediaProblem;  // why an image last failed a read, until it is taken

// Sets a drive's host directory (its descriptor is opened once the directory exists).
void SetRoot(DriveState& drive, const std::filesystem::path& dir) {
    drive.medium = std::make_unique<detail::HostDirectoryDrive>(dir);
}

char DriveLetter(char c) {
    return detail::ToUpper(c);
}

// Puts a drive's diskette in: a host directory, or an image read now, whole (the drive is left
// empty, with the reason kept, when the image cannot be used).
void InsertMedium(DriveState& drive, const DiskettesConfig& floppy, std::size_t index) {
    // The old medium and its problem go first, so that an image that cannot be opened leaves the
    // drive empty with only the new reason.
    drive.medium.reset();
    drive.problem.clear();
    // An index past the end of media is taken as a host directory from the diskettes list. The
    // size test must come first, because it guards media[index].
    if (index >= floppy.media.size() ||
        floppy.media[index].kind == image::DisketteMedium::Kind::Directory) {
        SetRoot(drive,
                index < floppy.media.size() ? floppy.media[index].path : floppy.diskettes[index]);
        return;
    }
    const image::DisketteMedium& medium = floppy.media[index];
    std::string why;
    std::shared_ptr<const image::Volume> volume = image::OpenMedium(medium, why);
    if (!volume) {
        drive.problem = medium.Name() + ": " + why;
        return;
    }
    drive.medium = std::make_unique<detail::ImageDrive>(std::move(volume), medium.Name());
}

}  // namespace

namespace detail {

void NoteMediaProblem(std::string problem) {
    mediaProblem = std::move(problem);
}

void SetLastError(Error error, int hostError) {
    // Both values are always set together. Succeed() and Fail() pass 0 as the host error, so an
    // errno from an earlier call cannot stay beside a newer error.
    lastError = error;
    lastHostError = hostError;
}

Error ErrorFromErrno(int error) {
    // Several host errors share one DOS error, so HostErrorOf cannot undo this mapping: EROFS
    // becomes Denied here, and Denied goes back as EACCES.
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
            // Removing a directory that still has entries ends here as well, through ENOTEMPTY.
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
            // What has no closer DOS error, EIO for one, becomes Fault; the errno itself is still
            // kept by FailHost.
            return Error::Fault;
    }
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

DriveState* FindDrive(FileSystem::Impl& fs, char letter) {
    // The map is keyed by upper-case letters, so each lookup folds the letter. The pointer stays
    // valid when other drives are added, because a std::map does not move its elements.
    auto it = fs.drives.find(DriveLetter(letter));
    return it == fs.drives.end() ? nullptr : &it->second;
}

}  // namespace detail

Error LastError() {
    return lastError;
}

std::string TakeMediaProblem() {
    // Taking the text empties it, so a second call returns an empty string until another problem
    // is noted.
    return std::exchange(mediaProblem, std::string());
}

int LastHostError() {
    return lastHostError;
}

int HostErrorOf(Error error) {
    switch (error) {
        case Error::None:
            return 0;
        case Error::NotFound:
            return ENOENT;
        case Error::TooManyFiles:
            return EMFILE;
        case Error::Denied:
            return EACCES;
        case Error::BadHandle:
            return EBADF;
        case Error::Exists:
            return EEXIST;
        case Error::BadDrive:
            return ENODEV;
        case Error::NotSameDevice:
            return EXDEV;
        case Error::DiskFull:
            return ENOSPC;
        case Error::Invalid:
            return EINVAL;
        case Error::WriteProtect:
            return EROFS;
        case Error::Fault:
        case Error::ReadFault:
            break;
    }
    // Fault and ReadFault end up here, as does a value outside the enumeration.
    return EIO;
}

std::string LastErrorText() {
    if (lastHostError == 0 && lastError == Error::None) {
        return {};
    }
    // The host's own errno is preferred, being more exact. Without one the DOS error is
    // translated: after Fail(Error::Denied) the text is that of EACCES.
    int host = lastHostError != 0 ? lastHostError : HostErrorOf(lastError);
    return std::generic_category().message(host != 0 ? host : EIO);
}

FileSystem::FileSystem(Config config) : impl_(std::make_unique<Impl>()) {
    Impl& fs = *impl_;
    for (const auto& [letter, dir] : config.drives) {
        DriveState& drive = fs.drives[DriveLetter(letter)];
        SetRoot(drive, dir);
        if (auto layered = config.layered.find(letter); layered != config.layered.end()) {
            // The overlay takes over the host directory drive just made and becomes the drive's
            // medium in its place.
            drive.medium = std::make_unique<detail::OverlayDrive>(
                std::move(drive.medium), DriveLetter(letter), layered->second);
        }
    }
    for (const auto& [letter, memory] : config.memoryDrives) {
        DriveState& drive = fs.drives[DriveLetter(letter)];
        // A letter already used by a host directory starts afresh, so a memory drive replaces it;
        // the diskette drives below replace both in the same way.
        drive = DriveState{};
        drive.medium = std::make_unique<detail::MemoryDrive>(memory);
    }
    for (const auto& [letter, floppy] : config.floppies) {
        DriveState& drive = fs.drives[DriveLetter(letter)];
        drive = DriveState{};
        drive.diskette = true;
        // A drive with an empty list is still a diskette drive, with inserted at -1 and no medium.
        if (!floppy.diskettes.empty()) {
            drive.inserted = 0;
            InsertMedium(drive, floppy, 0);
        }
    }
    // Limits come after all drives are made, because the fresh DriveState assigned above would
    // wipe them. A limit for a letter without a drive is passed over.
    for (const auto& [letter, bytes] : config.freeLimit) {
        if (DriveState* drive = detail::FindDrive(fs, letter)) {
            drive->freeLimit = bytes;
        }
    }
    // Moved only after the loops are done with config; what follows must read fs.config.
    fs.config = std::move(config);

    // The working directory: its drive becomes the default; a directory that does not exist
    // leaves that drive at its root.
    std::string_view wd = fs.config.workingDirectory;
    // The letter alone is enough to choose the default drive, so D:\NONE makes D the default even
    // when that directory does not exist.
    if (wd.size() >= 2 && wd[1] == ':') {
        char letter = DriveLetter(wd[0]);
        if (detail::FindDrive(fs, letter) != nullptr) {
            fs.defaultDrive = letter;
        }
    }
    if (!wd.empty()) {
        std::optional<detail::Resolved> r = detail::Resolve(fs, wd);
        if (r && detail::IsExistingDirectory(*r)) {
            fs.defaultDrive = r->drive;
            // The parts come from the resolved path, so existing names are kept in the drive's
            // spelling.
            fs.drives[r->drive].workingDir = r->parts;
        }
    }
    // A working directory that was not found has left an error, which must not be seen as the
    // failure of a later call.
    detail::Succeed();
}

// Defined here, where Impl is a complete type, as deleting it through a unique_ptr requires.
FileSystem::~FileSystem() = default;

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
    // -1 stands both for a drive that takes no diskettes and for an empty diskette drive;
    // IsDisketteDrive tells them apart.
    if (it == impl_->drives.end() || !it->second.diskette) {
        return -1;
    }
    return it->second.inserted;
}

bool FileSystem::InsertDiskette(char drive, int index) {
    DriveState* state = detail::FindDrive(*impl_, drive);
    // An index of -1 is valid and takes the diskette out. The null test must stay in front of the
    // use of state.
    if (state == nullptr || !state->diskette || index < -1 || index >= DisketteCount(drive)) {
        return false;
    }
    // Putting the same diskette in again keeps its count, so this does not renew its free space.
    if (index != state->inserted) {
        if (state->inserted >= 0) {
            // With 500 bytes added to diskette 0, changing to diskette 1 stores 500 under 0 and
            // starts at 0; changing back brings the 500 back. An empty drive has no diskette to
            // store a count for.
            state->addedToOthers[state->inserted] = state->added;
        }
        auto kept = state->addedToOthers.find(index);
        state->added = kept == state->addedToOthers.end() ? 0 : kept->second;
    }
    state->inserted = index;
    // The old directory belongs to the diskette taken out, so the drive goes back to its root,
    // even when the same one is put in again.
    state->workingDir.clear();
    state->medium.reset();  // an image taken out is released
    state->problem.clear();
    if (index >= 0) {
        for (const auto& [letter, floppy] : impl_->config.floppies) {
            // The configuration's letters may be in either case, so both sides are folded before
            // they are compared.
            if (DriveLetter(letter) == DriveLetter(drive)) {
                InsertMedium(*state, floppy, static_cast<std::size_t>(index));
                break;
            }
        }
    }
    // True means the change was made, not that the diskette can be read: an unusable image leaves
    // the drive without a medium, and DisketteProblem gives the reason.
    return true;
}

std::string FileSystem::DisketteLabel(char drive) const {
    auto it = impl_->drives.find(DriveLetter(drive));
    // An empty drive, or one whose image could not be used, has no medium to ask and gives an
    // empty label.
    if (it == impl_->drives.end() || !it->second.medium) {
        return {};
    }
    return it->second.medium->Label();
}

std::string FileSystem::DisketteProblem(char drive) const {
    auto it = impl_->drives.find(DriveLetter(drive));
    return it == impl_->drives.end() ? std::string() : it->second.problem;
}

}  // namespace dos
