// GetProfileString, GetProfileKeys, WriteProfileString and FlushProfile on WIN.INI in the
// Windows directory.
//
// The kernel keeps a run's writes, as the system cached its profile, and a read sees the file
// with them applied. FlushProfile writes them in one step: under the lock of the directory that
// holds the file (an flock() on that directory itself, so that every process of every user
// that writes the same file waits for it), it reads the file as it is then, applies the run's
// writes to it in their order, and puts the new file in its place (written beside it, flushed,
// given the old file's permission bits, then renamed over it). Until then the file is as it
// was, so a run that fails or is killed leaves it so. WIN.INI that is a link to a file inside
// its drive is read and written there; a link that leaves the drive is refused.
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_impl.h"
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

// Where the profile's bytes are: its DOS path (the file a link inside the drive leads to).
struct ProfileTarget {
    std::string dosPath;
};

std::optional<ProfileTarget> FindTarget(std::string_view path, std::string& reason) {
    std::optional<std::string> full = dos::FullPath(path);
    if (!full) {
        reason = ErrorText(dos::Error::Invalid);
        return std::nullopt;
    }
    const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>((*full)[0])));
    if (dos::MemoryDriveId(drive)) {
        return ProfileTarget{*full};
    }
    std::optional<std::filesystem::path> host = dos::HostPath(*full);
    if (!host) {
        // A drive that exists gives no host path only for a path that leads out of it.
        reason = dos::DriveExists(drive - 'A' + 1) ? OutsideDrive(drive)
                                                   : ErrorText(dos::Error::BadDrive);
        return std::nullopt;
    }
    std::error_code error;
    ProfileTarget target{*full};
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(*host, error))) {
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
    return target;
}

using ProfileWrite = Kernel::Impl::ProfileWrite;

std::vector<ProfileWrite>& RunWrites() {
    return machine::Current().kernel().impl().profileWrites;
}

std::string_view WithoutBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The text with the run's writes applied in their order; `changed` is told of each write that
// changes a value (its old value, nullopt for a new key).
template <typename Changed>
std::string ApplyWrites(std::string text, const std::vector<ProfileWrite>& writes,
                        Changed changed) {
    for (const ProfileWrite& w : writes) {
        std::optional<profile::Edit> edit = profile::PlanWrite(text, w.section, w.key, w.value);
        if (!edit) {
            continue;  // never: every write kept was checked
        }
        std::string updated = profile::ApplyEdit(text, *edit);
        if (updated != text) {
            changed(w, profile::FindValue(text, w.section, w.key));
            text = std::move(updated);
        }
    }
    return text;
}

// WIN.INI read whole, with the run's writes applied; a failure keeps its reason for
// ProfileError().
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
        return file;
    }
    const std::vector<ProfileWrite>& writes = RunWrites();
    if (!writes.empty()) {
        file.bytes = ApplyWrites(std::move(file.bytes), writes, [](const ProfileWrite&, auto) {});
        file.status = WholeFile::Status::Read;
    }
    return file;
}

// The directory that holds a file of a full DOS path ("C:\" for one in a root).
std::string DirectoryOf(const std::string& dosPath) {
    const std::size_t cut = dosPath.rfind('\\');
    return dosPath.substr(0, cut == 2 ? cut + 1 : cut);
}

// The lock of the directory that holds the profile, waited for.
std::optional<dos::DirectoryLock> LockProfileDirectory(const std::string& dosPath,
                                                       std::string& reason) {
    const std::string directory = DirectoryOf(dosPath);
    dos::DirectoryLock lock = dos::LockDirectory(directory, true);
    if (!lock.held()) {
        reason = "the lock of " + directory + " cannot be had: " + dos::LastErrorText();
        return std::nullopt;
    }
    return lock;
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
    if (!profile::CanWrite(section, key, value)) {
        failure = ErrorText(dos::Error::Invalid);  // the names or the value would break lines
        return false;
    }
    std::optional<ProfileTarget> target = FindTarget(WinIniPath(), failure);
    if (!target) {
        return false;
    }
    // A file that exists but cannot be read, or is read-only, will not be written: the write
    // is refused now, as it would be then.
    WholeFile file = ReadWholeFile(target->dosPath);
    if (file.status == WholeFile::Status::Failed) {
        failure = file.reason;
        return false;
    }
    if (file.status == WholeFile::Status::Read && dos::IsReadOnly(target->dosPath)) {
        failure = ErrorText(dos::Error::Denied);
        return false;
    }
    if (file.status == WholeFile::Status::Missing &&
        !dos::IsDirectory(DirectoryOf(target->dosPath))) {
        failure = ErrorText(dos::Error::NotFound);  // no directory to make the file in
        return false;
    }
    std::vector<ProfileWrite>& writes = RunWrites();
    const std::string_view s = WithoutBlanks(section);
    const std::string_view k = WithoutBlanks(key);
    for (ProfileWrite& w : writes) {
        if (EqualNoCase(w.section, s) && EqualNoCase(w.key, k)) {
            w.value = std::string(value);
            return true;
        }
    }
    writes.push_back(ProfileWrite{std::string(s), std::string(k), std::string(value)});
    return true;
}

bool FlushProfile() {
    std::string& failure = machine::Current().kernel().impl().profileError;
    failure.clear();
    std::vector<ProfileWrite> writes = std::move(RunWrites());
    RunWrites().clear();
    if (writes.empty()) {
        return true;
    }
    std::optional<ProfileTarget> target = FindTarget(WinIniPath(), failure);
    if (!target) {
        return false;
    }
    std::optional<dos::DirectoryLock> lock = LockProfileDirectory(target->dosPath, failure);
    if (!lock) {
        return false;
    }
    WholeFile file = ReadWholeFile(target->dosPath);
    // A file that exists but cannot be read is never overwritten.
    if (file.status == WholeFile::Status::Failed) {
        failure = file.reason;
        return false;
    }
    std::vector<platform::ProfileChanged> changes;
    std::string updated = ApplyWrites(
        file.bytes, writes, [&changes](const ProfileWrite& w, std::optional<std::string> before) {
            changes.push_back(platform::ProfileChanged{WinIniPath(), w.section, w.key,
                                                       std::move(before), w.value});
        });
    if (file.status == WholeFile::Status::Read && updated == file.bytes) {
        return true;  // every value is already there
    }
    if (!ReplaceWholeFile(target->dosPath, updated, failure)) {
        return false;
    }
    for (const platform::ProfileChanged& change : changes) {
        platform::ReportProfileChanged(change);
    }
    return true;
}

void DiscardProfileWrites() {
    RunWrites().clear();
}

}  // namespace win
