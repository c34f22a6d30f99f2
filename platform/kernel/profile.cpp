// GetProfileString, GetProfileKeys and WriteProfileString on WIN.INI in the Windows directory.
//
// A write is one step across processes: it holds the profile lock of the file's real path while
// it reads the file, changes it and puts the new file in its place (written beside it, flushed,
// given the old file's permission bits, then renamed over it). On a drive held in memory, which
// no other process sees, it takes no lock. WIN.INI that is a link to a file inside its drive is
// read and written there; a link that leaves the drive is refused.
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_impl.h"
#include "platform/kernel/profile_lock.h"
#include "platform/kernel/profile_text.h"
#include "platform/kernel/run_report.h"
#include "platform/machine/machine.h"

namespace win {

namespace {

constexpr std::string_view kWinIniName = "WIN.INI";

std::string CutToSize(std::string_view text, std::size_t size) {
    if (size == 0) {
        return {};
    }
    return std::string(text.substr(0, size - 1));
}

std::string OutsideDrive(char drive) {
    return std::string("it leads outside drive ") + drive + ":";
}

// Where the profile's bytes are: its DOS path (the file a link inside the drive leads to) and
// its real host path, which keys the lock (empty on a drive held in memory, which no other
// process sees: no lock is needed there).
struct ProfileTarget {
    std::string dosPath;
    std::filesystem::path real;
};

std::optional<ProfileTarget> FindTarget(std::string_view path, std::string& reason) {
    std::optional<std::string> full = dos::FullPath(path);
    if (!full) {
        reason = ErrorText(dos::Error::Invalid);
        return std::nullopt;
    }
    const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>((*full)[0])));
    if (dos::MemoryDriveId(drive)) {
        // No other process sees the drive: no lock. On a layer over a host directory a link is
        // followed as on the host.
        std::optional<std::string> target = dos::LayeredLinkTarget(*full);
        if (target && target->empty()) {
            reason = OutsideDrive(drive);
            return std::nullopt;
        }
        return ProfileTarget{target.value_or(*full), {}};
    }
    std::optional<std::filesystem::path> host = dos::HostPath(*full);
    if (!host) {
        // A drive that exists gives no host path only for a path that leads out of it.
        reason = dos::DriveExists(drive - 'A' + 1) ? OutsideDrive(drive)
                                                   : ErrorText(dos::Error::BadDrive);
        return std::nullopt;
    }
    std::error_code error;
    ProfileTarget target{*full, *host};
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(*host, error))) {
        std::filesystem::path real = std::filesystem::weakly_canonical(*host, error);
        if (!error) {
            target.real = real;
        }
        return target;
    }
    std::filesystem::path real = std::filesystem::canonical(*host, error);
    if (error) {
        reason = "it is a link that leads nowhere (" + error.message() + ")";
        return std::nullopt;
    }
    std::optional<std::string> inside = dos::DosPathOf(real);
    if (!inside || std::toupper(static_cast<unsigned char>((*inside)[0])) != drive) {
        reason = OutsideDrive(drive);
        return std::nullopt;
    }
    target.dosPath = *inside;
    target.real = real;
    return target;
}

// WIN.INI read whole; a failure keeps its reason for ProfileError().
WholeFile ReadProfile(std::string_view path) {
    std::string& failure = machine::Current().kernel().impl().profileError;
    failure.clear();
    std::optional<ProfileTarget> target = FindTarget(path, failure);
    if (!target) {
        WholeFile refused;
        refused.reason = failure;
        return refused;
    }
    WholeFile file = ReadWholeFile(target->dosPath);
    if (file.status == WholeFile::Status::Failed) {
        failure = file.reason;
    }
    return file;
}

}  // namespace

std::string WinIniPath() {
    return JoinDosPath(GetWindowsDirectory(), kWinIniName);
}

std::string ProfileError() {
    return machine::Current().kernel().impl().profileError;
}

std::string GetProfileString(std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::size_t size) {
    WholeFile file = ReadProfile(WinIniPath());
    std::optional<std::string> value;
    if (file.status == WholeFile::Status::Read) {
        value = profile::FindValue(file.bytes, section, key);
    }
    return CutToSize(value ? std::string_view(*value) : profile::DefaultValue(defaultValue), size);
}

std::vector<std::string> GetProfileKeys(std::string_view section) {
    WholeFile file = ReadProfile(WinIniPath());
    if (file.status != WholeFile::Status::Read) {
        return {};
    }
    return profile::ListKeys(file.bytes, section);
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value) {
    std::string& failure = machine::Current().kernel().impl().profileError;
    failure.clear();
    std::optional<profile::Edit> check = profile::PlanWrite("", section, key, value);
    if (!check) {
        failure = ErrorText(dos::Error::Invalid);  // the names or the value would break lines
        return false;
    }
    std::optional<ProfileTarget> target = FindTarget(WinIniPath(), failure);
    if (!target) {
        return false;
    }
    std::optional<ProfileLock> lock;
    if (!target->real.empty()) {
        lock.emplace(target->real);
        if (!lock->locked()) {
            failure = "the lock cannot be had: " + lock->reason();
            return false;
        }
    }
    WholeFile file = ReadWholeFile(target->dosPath);
    // A file that exists but cannot be read is never overwritten.
    if (file.status == WholeFile::Status::Failed) {
        failure = file.reason;
        return false;
    }
    std::optional<profile::Edit> edit = profile::PlanWrite(file.bytes, section, key, value);
    if (!edit) {
        failure = ErrorText(dos::Error::Invalid);
        return false;
    }
    std::string updated = profile::ApplyEdit(file.bytes, *edit);
    if (file.status == WholeFile::Status::Read && updated == file.bytes) {
        return true;  // the value is already there
    }
    if (!ReplaceWholeFile(target->dosPath, updated, failure)) {
        return false;
    }
    std::optional<std::string> before;
    if (file.status == WholeFile::Status::Read) {
        before = profile::FindValue(file.bytes, section, key);
    }
    platform::ReportProfileChanged(platform::ProfileChanged{WinIniPath(), std::string(section),
                                                            std::string(key), std::move(before),
                                                            std::string(value)});
    return true;
}

}  // namespace win
