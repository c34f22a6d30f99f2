// Error reporting and message boxes: every box of the installer goes through ReportError (by
// error code) or ShowInstallMessage (by message number), and each ends with the INFO suffix.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "install/resources/string_ids.h"
#include "install/script/error_codes.h"
#include "install/script/message_format.h"
#include "install/script/script_state.h"
#include "platform/user/user.h"

namespace install {

// Buffer sizes of the composed texts.
inline constexpr std::size_t kErrorFormatSize = 356;
inline constexpr std::size_t kErrorMessageSize = 644;
inline constexpr std::size_t kMessageTextSize = 1034;
inline constexpr std::size_t kMessageTextMax = 1033;
inline constexpr std::size_t kMessageExtraSize = 33;
inline constexpr std::size_t kResourceStringSize = 255;
inline constexpr std::size_t kLineBreakStringSize = 8;
inline constexpr win::UINT kErrorBoxStyle = win::MB_OK | win::MB_ICONSTOP;  // 0x10

// Shows error `code` with the arguments its text consumes, in order, in a box titled
// "Install Error" owned by the installer's window.
void ReportError(ScriptState& s, ErrorCode code, std::initializer_list<MessageArg> args = {});
// The text ReportError shows for the code and arguments (empty for kAlreadyReported).
std::string ComposeErrorMessage(ScriptState& s, ErrorCode code,
                                std::initializer_list<MessageArg> args);

// What ShowInstallMessage shows: message `number` (a string, or the script's replacement for
// it and the directory, -1 for none) with up to three texts for its %s places, in a box owned
// by `owner` with the caption and the platform's message-box style.
struct MessageRequest {
    win::HWND owner = 0;
    InfoMessage number{};
    int directory = -1;
    std::optional<std::string_view> first{};
    std::optional<std::string_view> second{};
    std::optional<std::string_view> third{};
    std::string_view caption{};
    win::UINT style = 0;
};

// Shows the message. Returns the button chosen, or 0 when nothing was shown.
int ShowInstallMessage(ScriptState& s, const MessageRequest& request);

// The text of a message with its line breaks applied; empty when it has none.
std::string GetMessageText(ScriptState& s, InfoMessage number, int directory, std::size_t max);
void ApplyLineBreaks(ScriptState& s, std::string& text);
// String resource `id`, at most max - 1 characters.
std::string LoadResourceString(ScriptState& s, win::UINT id, std::size_t max);
// String resource `id`, at most 254 characters.
std::string ResourceString(ScriptState& s, win::UINT id);

}  // namespace install
