// The records of install.inf, as the tables keep them: fixed-size, zero-terminated text fields
// and small integers, copied in and out of their global memory blocks whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "install/script/option_set.h"
#include "platform/kernel/kernel.h"

namespace install {

// A zero-terminated text field of Size bytes: at most Size - 1 characters.
template <std::size_t Size>
using TextField = std::array<char, Size>;

// The text of a field, up to its terminator.
template <std::size_t Size>
std::string_view Text(const TextField<Size>& field) {
    std::size_t n = 0;
    while (n < Size && field[n] != '\0') {
        ++n;
    }
    return std::string_view(field.data(), n);
}

// Stores text into a field: at most Size - 1 characters, the rest of the field zero.
template <std::size_t Size>
void SetText(TextField<Size>& field, std::string_view text) {
    field.fill('\0');
    std::size_t n = text.size() < Size - 1 ? text.size() : Size - 1;
    for (std::size_t i = 0; i < n; ++i) {
        field[i] = text[i];
    }
}

// ---- Limits of the tables ----
inline constexpr int kMaxDirectories = 5;
inline constexpr int kMaxDiskettes = 64;
inline constexpr int kMaxFiles = 128;
inline constexpr int kMaxSubdirectories = 5;  // per installation directory
inline constexpr int kMaxInfoMessages = 64;

// ---- The application ----
inline constexpr std::size_t kAppNameSize = 21;       // 20 characters
inline constexpr std::size_t kWinIniLabelSize = 21;   // 20
inline constexpr std::size_t kModuleNameSize = 21;    // 20
inline constexpr std::size_t kTitleSize = 58;         // 57
inline constexpr std::size_t kFooterLineSize = 61;    // 60
inline constexpr std::size_t kIntroMessageSize = 58;  // 57
inline constexpr std::size_t kExeNameSize = 13;       // 12

// Options of the application record.
enum class AppOption : uint8_t {
    Abort = 0x01,
    Warn = 0x02,
    LookForName = 0x40,
    LookForExe = 0x80,
};

struct ApplicationRecord {
    TextField<kAppNameSize> Name{};
    TextField<kWinIniLabelSize> WinIniLabel{};
    TextField<kModuleNameSize> ModuleName{};
    TextField<kTitleSize> Title{};
    std::array<TextField<kFooterLineSize>, 2> FooterLines{};
    TextField<kIntroMessageSize> IntroMessage{};
    TextField<kExeNameSize> ExeName{};
    OptionSet<AppOption> Options;
};

// ---- Directories ----
inline constexpr std::size_t kDirNameSize = 21;   // 20
inline constexpr std::size_t kDirLabelSize = 22;  // 21 with an '&', else 20
inline constexpr std::size_t kLabelMaxWithoutMnemonic = 20;
inline constexpr std::size_t kKeyWordSize = 21;     // 20
inline constexpr std::size_t kPathSize = 99;        // 98
inline constexpr std::size_t kSaveDirSize = 100;    // 98 and a final backslash
inline constexpr std::size_t kStatusTextSize = 57;  // 56

// What is done with the files directly in a directory.
enum class DirRule : uint16_t {
    ReqEmpty = 0,
    Overwrite = 1,
    Delete = 2,
    NewOnly = 4,
    Save = 8,
};
// What is done with its subdirectories.
enum class DirSubRule : uint16_t {
    ReqEmpty = 0,
    Overwrite = 0x10,
    Delete = 0x20,
    Save = 0x80,
};
// Options of a directory record.
enum class DirOption : uint16_t {
    Verify = 0x0001,
    VerifySub = 0x0002,
    NoMinInstall = 0x0004,
    NoReinstall = 0x0008,
    NoRuntime = 0x0010,
    UseStick = 0x0020,
    SaveStick = 0x0040,
    IniDir = 0x0080,  // also WIN_INI_DIR
    NewOptionalYes = 0x0100,
    NewOptionalNo = 0x0200,
    ReinstallOptionalYes = 0x0400,
    ReinstallOptionalNo = 0x0800,
    RuntimeOptionalYes = 0x1000,
    RuntimeOptionalNo = 0x2000,
};

struct DirectoryRecord {
    TextField<kDirNameSize> Name{};
    TextField<kDirLabelSize> Label{};
    TextField<kKeyWordSize> KeyWord{};
    TextField<kPathSize> Path{};
    uint16_t OptionalState = 0;  // 0 mandatory, 1 optional and selected, 2 optional, not selected
    DirRule Rule = DirRule::ReqEmpty;
    DirSubRule SubRule = DirSubRule::ReqEmpty;
    OptionSet<DirOption> Options;
    uint32_t InstallSize = 0;
    uint32_t RuntimeSize = 0;
    uint32_t ReInstallSizeDiff = 0;
    uint32_t MinSizeDiff = 0;
    TextField<kSaveDirSize> SaveDir{};
    TextField<kStatusTextSize> StatusText{};
};

// ---- Diskettes ----
inline constexpr std::size_t kDisketteNameSize = 26;  // 25

struct DisketteRecord {
    TextField<kDisketteNameSize> Name{};
};

// ---- Files ----
inline constexpr std::size_t kFileSpecSize = 31;  // 30
inline constexpr std::size_t kDestSize = 32;      // 30, or 31 with an appended backslash

// Options of a file record.
enum class FileOption : uint8_t {
    Dir2Dir = 0x01,
    NoMinInstall = 0x02,
    NoReinstall = 0x04,
    NoRuntime = 0x08,
    Special = 0x10,
};

struct FileRecord {
    int16_t Disk = -1;
    int16_t DestDir = -1;
    TextField<kFileSpecSize> Source{};
    TextField<kDestSize> Dest{};
    OptionSet<FileOption> Options;
};

// ---- The prompt ----
inline constexpr std::size_t kPromptTitleSize = 31;   // 30
inline constexpr std::size_t kPromptFormatSize = 81;  // 80
inline constexpr std::size_t kPromptAnswerSize = 41;  // 40
inline constexpr std::size_t kLongTextSize = 1002;    // prompt text and message texts: 1001

// Options of the prompt.
enum class PromptOption : uint8_t {
    NoReinstall = 0x01,
    ReinstallOnly = 0x02,
    NoRuntime = 0x04,
    RuntimeOnly = 0x08,
    UseStick = 0x10,
    SaveStick = 0x20,
};

struct PromptRecord {
    TextField<kPromptTitleSize> Title{};
    win::HGLOBAL Text = 0;  // the question, a terminated text in its own block
    bool Answered = false;
    TextField<kKeyWordSize> KeyWord{};
    TextField<kPromptFormatSize> Format{};
    TextField<kPromptAnswerSize> Answer{};
    OptionSet<PromptOption> Options;
};

// ---- Message overrides ----
struct InfoMessageEntry {
    uint16_t Id = 0;  // 0: free
    int16_t Dir = -1;
    win::HGLOBAL Text = 0;
};

template <>
struct IsOptionEnum<AppOption> : std::true_type {};
template <>
struct IsOptionEnum<DirOption> : std::true_type {};
template <>
struct IsOptionEnum<FileOption> : std::true_type {};
template <>
struct IsOptionEnum<PromptOption> : std::true_type {};

static_assert(std::is_trivially_copyable_v<ApplicationRecord>);
static_assert(std::is_trivially_copyable_v<DirectoryRecord>);
static_assert(std::is_trivially_copyable_v<DisketteRecord>);
static_assert(std::is_trivially_copyable_v<FileRecord>);

}  // namespace install
