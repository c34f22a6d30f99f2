// Drives: the default drive, which drives exist, free space and the working directories.
#include "platform/dos/file_system_impl.h"

namespace dos {

namespace {

// Works on the drive states held in the FileSystem::Impl that Files() returns. Free space is the
// smaller of what the medium reports and what the drive's limit leaves after the running tally in
// `added`, which AccountBytes moves as files grow and shrink. FreeSpace then fits that figure into
// 32 bits. The default drive and each drive's working directory are separate settings, so changing
// one leaves the other alone.
constexpr uint64_t kMaxReported = 0xFFFFFFFFu;

// The drive letter of a drive number (1 for A:), or 0.
char LetterOf(int drive) {
    return drive >= 1 && drive <= 26 ? static_cast<char>('A' + drive - 1) : 0;
}

}  // namespace

namespace detail {

std::optional<uint64_t> AvailableBytes(FileSystem::Impl& fs, char letter) {
    DriveState* drive = FindDrive(fs, letter);
    if (drive == nullptr) {
        Fail(Error::BadDrive);
        return std::nullopt;
    }
    // An empty drive still exists: it gives 0 with no error, while nullopt means failure.
    if (!drive->medium) {
        return 0;  // no diskette in the drive
    }
    std::optional<uint64_t> free = drive->medium->FreeBytes();
    if (!free) {
        return std::nullopt;
    }
    const uint64_t real = *free;
    if (!drive->freeLimit || !drive->medium->Writable()) {
        return real;  // nothing can be added to an image
    }
    int64_t added = drive->added;
    uint64_t limited = 0;
    if (added <= 0) {
        // A tally below zero means more was given back than added, which raises the limit: limit
        // 1000 and added -200 give 199 + 1 = 200 back, so 1200. For added 0, the -1 wraps to the
        // largest value and the + 1 returns it to 0.
        uint64_t back = static_cast<uint64_t>(-(added + 1)) + 1;  // safe for the lowest value
        limited =
            *drive->freeLimit + back < *drive->freeLimit ? UINT64_MAX : *drive->freeLimit + back;
    } else if (static_cast<uint64_t>(added) < *drive->freeLimit) {
        limited = *drive->freeLimit - static_cast<uint64_t>(added);
    }
    // A tally at or past the limit leaves `limited` at 0.
    return limited < real ? limited : real;
}

void AccountBytes(FileSystem::Impl& fs, char letter, int64_t delta) {
    // The tally moves even on a drive without a limit; an unknown letter is ignored.
    if (DriveState* drive = FindDrive(fs, letter)) {
        drive->added += delta;
    }
}

}  // namespace detail

int GetDrive() {
    detail::Succeed();
    return detail::Files().defaultDrive - 'A' + 1;
}

bool SetDrive(int drive) {
    detail::Succeed();
    FileSystem::Impl& impl = detail::Files();
    char letter = LetterOf(drive);
    if (letter == 0 || detail::FindDrive(impl, letter) == nullptr) {
        return detail::Fail(Error::BadDrive);
    }
    impl.defaultDrive = letter;
    return true;
}

bool DriveExists(int drive) {
    detail::Succeed();
    char letter = LetterOf(drive);
    return letter != 0 && detail::FindDrive(detail::Files(), letter) != nullptr;
}

std::optional<uint32_t> FreeSpace(int drive) {
    detail::Succeed();
    char letter = LetterOf(drive);
    if (letter == 0) {
        detail::Fail(Error::BadDrive);
        return std::nullopt;
    }
    std::optional<uint64_t> bytes = detail::AvailableBytes(detail::Files(), letter);
    if (!bytes) {
        return std::nullopt;
    }
    // Without the cap the cast would keep just the low 32 bits: 5,000,000,000 bytes would show as
    // 705,032,704.
    return static_cast<uint32_t>(*bytes > kMaxReported ? kMaxReported : *bytes);
}

std::optional<uint64_t> MemoryDriveId(char drive) {
    const DriveState* state = detail::FindDrive(detail::Files(), drive);
    if (state == nullptr || !state->medium) {
        return std::nullopt;
    }
    return state->medium->MemoryId();
}

std::string GetCurrentDirectory() {
    detail::Succeed();
    FileSystem::Impl& impl = detail::Files();
    DriveState* drive = detail::FindDrive(impl, impl.defaultDrive);
    return detail::FormatPath(impl.defaultDrive,
                              drive != nullptr ? drive->workingDir : std::vector<std::string>{});
}

bool ChangeDirectory(std::string_view path) {
    detail::Succeed();
    FileSystem::Impl& impl = detail::Files();
    std::optional<detail::Resolved> r = detail::Resolve(impl, path);
    if (!r) {
        return false;
    }
    // A path that names a file also ends here, as NotFound.
    if (!detail::IsExistingDirectory(*r)) {
        return detail::Fail(Error::NotFound);
    }
    // A path on another drive changes that drive's directory; the default drive stays.
    detail::FindDrive(impl, r->drive)->workingDir = r->parts;
    return true;
}

}  // namespace dos
