// The records of install.inf, as the tables keep them: fixed-size, zero-terminated text fields
// and small integers, copied in and out of their global memory blocks whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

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

inline constexpr uint8_t APP_ABORT = 0x01;
inline constexpr uint8_t APP_WARN = 0x02;
inline constexpr uint8_t APP_LOOK_FOR_NAME = 0x40;
inline constexpr uint8_t APP_LOOK_FOR_EXE = 0x80;

struct ApplicationRecord {
    TextField<kAppNameSize> Name{};
    TextField<kWinIniLabelSize> WinIniLabel{};
    TextField<kModuleNameSize> ModuleName{};
    TextField<kTitleSize> Title{};
    std::array<TextField<kFooterLineSize>, 2> FooterLines{};
    TextField<kIntroMessageSize> IntroMessage{};
    TextField<kExeNameSize> ExeName{};
    uint8_t Options = 0;
};

// ---- Directories ----
inline constexpr std::size_t kDirNameSize = 21;   // 20
inline constexpr std::size_t kDirLabelSize = 22;  // 21 with an '&', else 20
inline constexpr std::size_t kLabelMaxWithoutMnemonic = 20;
inline constexpr std::size_t kKeyWordSize = 21;     // 20
inline constexpr std::size_t kPathSize = 99;        // 98
inline constexpr std::size_t kSaveDirSize = 100;    // 98 and a final backslash
inline constexpr std::size_t kStatusTextSize = 57;  // 56

// Rule values.
inline constexpr uint16_t RULE_REQ_EMPTY = 0;
inline constexpr uint16_t RULE_OVERWRITE = 1;
inline constexpr uint16_t RULE_DELETE = 2;
inline constexpr uint16_t RULE_NEW_ONLY = 4;
inline constexpr uint16_t RULE_SAVE = 8;
// Sub-rule values.
inline constexpr uint16_t RULE_REQ_EMPTY_SUB = 0;
inline constexpr uint16_t RULE_OVERWRITE_SUB = 0x10;
inline constexpr uint16_t RULE_DELETE_SUB = 0x20;
inline constexpr uint16_t RULE_SAVE_SUB = 0x80;
// Option bits.
inline constexpr uint16_t DIR_VERIFY = 0x0001;
inline constexpr uint16_t DIR_VERIFY_SUB = 0x0002;
inline constexpr uint16_t DIR_NO_MIN_INSTALL = 0x0004;
inline constexpr uint16_t DIR_NO_REINSTALL = 0x0008;
inline constexpr uint16_t DIR_NO_RUNTIME = 0x0010;
inline constexpr uint16_t DIR_USE_STICK = 0x0020;
inline constexpr uint16_t DIR_SAVE_STICK = 0x0040;
inline constexpr uint16_t DIR_INI_DIR = 0x0080;  // also WIN_INI_DIR
inline constexpr uint16_t DIR_NEW_OPTIONAL_YES = 0x0100;
inline constexpr uint16_t DIR_NEW_OPTIONAL_NO = 0x0200;
inline constexpr uint16_t DIR_REINSTALL_OPTIONAL_YES = 0x0400;
inline constexpr uint16_t DIR_REINSTALL_OPTIONAL_NO = 0x0800;
inline constexpr uint16_t DIR_RUNTIME_OPTIONAL_YES = 0x1000;
inline constexpr uint16_t DIR_RUNTIME_OPTIONAL_NO = 0x2000;

struct DirectoryRecord {
    TextField<kDirNameSize> Name{};
    TextField<kDirLabelSize> Label{};
    TextField<kKeyWordSize> KeyWord{};
    TextField<kPathSize> Path{};
    uint16_t OptionalState = 0;  // 0 mandatory, 1 optional and selected, 2 optional, not selected
    uint16_t Rule = 0;
    uint16_t SubRule = 0;
    uint16_t Options = 0;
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

inline constexpr uint8_t FILE_DIR2DIR = 0x01;
inline constexpr uint8_t FILE_NO_MIN_INSTALL = 0x02;
inline constexpr uint8_t FILE_NO_REINSTALL = 0x04;
inline constexpr uint8_t FILE_NO_RUNTIME = 0x08;
inline constexpr uint8_t FILE_SPECIAL = 0x10;

struct FileRecord {
    int16_t Disk = -1;
    int16_t DestDir = -1;
    TextField<kFileSpecSize> Source{};
    TextField<kDestSize> Dest{};
    uint8_t Options = 0;
};

// ---- The prompt ----
inline constexpr std::size_t kPromptTitleSize = 31;   // 30
inline constexpr std::size_t kPromptFormatSize = 81;  // 80
inline constexpr std::size_t kPromptAnswerSize = 41;  // 40
inline constexpr std::size_t kLongTextSize = 1002;    // prompt text and message texts: 1001

inline constexpr uint8_t PROMPT_NO_REINSTALL = 0x01;
inline constexpr uint8_t PROMPT_REINSTALL_ONLY = 0x02;
inline constexpr uint8_t PROMPT_NO_RUNTIME = 0x04;
inline constexpr uint8_t PROMPT_RUNTIME_ONLY = 0x08;
inline constexpr uint8_t PROMPT_USE_STICK = 0x10;
inline constexpr uint8_t PROMPT_SAVE_STICK = 0x20;

struct PromptRecord {
    TextField<kPromptTitleSize> Title{};
    win::HGLOBAL Text = 0;  // the question, a terminated text in its own block
    uint16_t Answered = 0;
    TextField<kKeyWordSize> KeyWord{};
    TextField<kPromptFormatSize> Format{};
    TextField<kPromptAnswerSize> Answer{};
    uint8_t Options = 0;
};

// ---- Message overrides ----
struct InfoMessageEntry {
    uint16_t Id = 0;  // 0: free
    int16_t Dir = -1;
    win::HGLOBAL Text = 0;
};

static_assert(std::is_trivially_copyable_v<ApplicationRecord>);
static_assert(std::is_trivially_copyable_v<DirectoryRecord>);
static_assert(std::is_trivially_copyable_v<DisketteRecord>);
static_assert(std::is_trivially_copyable_v<FileRecord>);

}  // namespace install
