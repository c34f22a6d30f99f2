#include "vtlimage/walk/report_message.h"

#include "vtlimage/resources/dialog_ids.h"
#include "vtlimage/resources/string_ids.h"

namespace vtlimage {

namespace {
// Room for one string of the table, terminator included.
constexpr std::size_t kStringSize = 256;
}  // namespace

std::string MessageText(win::HINSTANCE instance, int n, std::string_view text) {
    std::string composed = win::LoadString(instance, IDS_MESSAGE_BASE + n, kStringSize);
    composed += win::LoadString(instance, IDS_INFO_PREFIX, kStringSize);
    composed += std::to_string(n);
    composed += ")";
    // The composed string is the format: its one "%s" takes the text.
    const std::size_t at = composed.find("%s");
    if (at != std::string::npos) {
        composed.replace(at, 2, text);
    }
    return composed;
}

void ReportMessage(win::HINSTANCE instance, win::HWND owner, int n) {
    ReportMessageArg(instance, owner, n, "");
}

void ReportMessageArg(win::HINSTANCE instance, win::HWND owner, int n, std::string_view text) {
    win::MessageBox(owner, MessageText(instance, n, text), kMessageCaption,
                    win::MB_ICONEXCLAMATION | win::MB_OK);
}

}  // namespace vtlimage
