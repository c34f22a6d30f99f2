// The converter's message boxes, its message area and the progress line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/user/user.h"
#include "vtlconv1/pipeline/converter_state.h"

namespace vtlconv1 {

// The strings come from the resources of instance.

// Loads the string, shows it in a box titled "Convert" (OK, exclamation icon) and, unless the
// id is 1004 or 1007, puts it into the owner's message area.
void ShowMessage(win::HINSTANCE instance, win::HWND owner, win::UINT id);
// The same with the string's "%s" replaced by fileName.
void ShowFileMessage(win::HINSTANCE instance, win::HWND owner, win::UINT id,
                     std::string_view fileName);
// The text ShowMessage (without a file name) or ShowFileMessage shows for string id.
std::string MessageText(win::HINSTANCE instance, win::UINT id,
                        std::optional<std::string_view> fileName);
// The text of string id into the message area of window, without a box.
void LoadMessageArea(win::HINSTANCE instance, win::HWND window, win::UINT id);
// 1 when the user declined the backup question, 0 when the user chose OK.
int ConfirmBackup(win::HINSTANCE instance, win::HWND owner);
// reset: start the line again with "Converting Data."; then append " ." unless the line is
// full, and show the line in the main window's message area.
void AdvanceProgress(ConverterState& state, bool reset);

// Formats a message: its first "%s" replaced by fileName, the result cut to 255 characters.
std::string FormatFileMessage(std::string_view text, std::string_view fileName);

}  // namespace vtlconv1
