// The image converter's message boxes: string 2000 + n, then " (INFO-", n and ")".
#pragma once

#include <string>
#include <string_view>

#include "platform/user/user.h"

namespace vtlimage {

// The strings come from the resources of instance.

// The composed text of message n with text in place of its "%s" (if it has one).
std::string MessageText(win::HINSTANCE instance, int n, std::string_view text);

// Shows message n in a box captioned "VtlImage" with an exclamation icon and an OK button.
void ReportMessage(win::HINSTANCE instance, win::HWND owner, int n);
void ReportMessageArg(win::HINSTANCE instance, win::HWND owner, int n, std::string_view text);

}  // namespace vtlimage
