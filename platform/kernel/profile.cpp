// GetProfileString, GetProfileKeys and WriteProfileString on WIN.INI in the Windows directory.
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_impl.h"
#include "platform/kernel/profile_text.h"
#include "platform/kernel/run_report.h"

namespace win {

namespace {

constexpr std::string_view kWinIniName = "WIN.INI";

std::string CutToSize(std::string_view text, std::size_t size) {
    if (size == 0) {
        return {};
    }
    return std::string(text.substr(0, size - 1));
}

}  // namespace

std::string WinIniPath() {
    return JoinDosPath(GetWindowsDirectory(), kWinIniName);
}

std::string GetProfileString(std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::size_t size) {
    WholeFile file = ReadWholeFile(WinIniPath());
    std::optional<std::string> value;
    if (file.status == WholeFile::Status::Read) {
        value = profile::FindValue(file.bytes, section, key);
    }
    return CutToSize(value ? std::string_view(*value) : defaultValue, size);
}

std::vector<std::string> GetProfileKeys(std::string_view section) {
    WholeFile file = ReadWholeFile(WinIniPath());
    if (file.status != WholeFile::Status::Read) {
        return {};
    }
    return profile::ListKeys(file.bytes, section);
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string path = WinIniPath();
    WholeFile file = ReadWholeFile(path);
    // A file that exists but cannot be read is never overwritten.
    if (file.status == WholeFile::Status::Failed) {
        return false;
    }
    std::optional<profile::Edit> edit = profile::PlanWrite(file.bytes, section, key, value);
    if (!edit) {
        return false;
    }
    std::string updated = profile::ApplyEdit(file.bytes, *edit);
    if (file.status == WholeFile::Status::Read && updated == file.bytes) {
        return true;  // the value is already there
    }
    if (!ReplaceWholeFile(path, updated)) {
        return false;
    }
    std::optional<std::string> before;
    if (file.status == WholeFile::Status::Read) {
        before = profile::FindValue(file.bytes, section, key);
    }
    platform::ReportProfileChanged(platform::ProfileChanged{
        path, std::string(section), std::string(key), std::move(before), std::string(value)});
    return true;
}

}  // namespace win
