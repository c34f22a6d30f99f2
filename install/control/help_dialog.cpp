/*
 * Builds the help text from the script's messages and shows it in a modal dialog. The dialog is
 * started with the installer state attached as a window property, and its procedure composes the
 * text while handling the initialization message. Composition joins a base message with an
 * optional addition, then inserts the application's name and expands line breaks. The text passes
 * through global memory blocks on the way, so a failed allocation gives an empty text, which
 * closes the dialog at once.
 */
#include "install/control/help_dialog.h"

#include <optional>

#include <algorithm>
#include <cstring>

#include "install/control/read_only_text.h"
#include "install/resources/resources.h"
#include "install/resources/string_ids.h"
#include "install/script/messages.h"

namespace install {

namespace {

constexpr std::size_t kHelpTextMax = kLongTextSize - 1;  // 1001 characters
constexpr int kNoDirectory = -1;

// Copies text into a locked block and back out, up to its terminator.
std::string ThroughBlock(const win::GlobalBlock& block, std::string_view text) {
    // A block that cannot be locked leaves the text as it was. Otherwise at most the block's size
    // less one byte is copied, keeping room for the terminator.
    win::GlobalLocked locked(block.get());
    if (!locked) {
        return std::string(text);
    }
    std::span<std::byte> bytes = locked.bytes();
    const std::size_t n = std::min(text.size(), bytes.size() - 1);
    std::memcpy(bytes.data(), text.data(), n);
    bytes[n] = std::byte{0};
    return std::string(reinterpret_cast<const char*>(bytes.data()), n);
}

}  // namespace

std::string ComposeHelpText(InstallerState& st) {
    ScriptState& s = st.script;
    win::GlobalBlock first(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, kLongTextSize);
    if (!first) {
        ReportError(s, ErrorCode::NoMemory);
        return {};
    }
    std::string text = GetMessageText(s, st.helpTextId, kNoDirectory, kHelpTextMax);
    if (text.empty()) {
        return {};
    }
    std::optional<InfoMessage> addition;
    if (st.helpTextId == InfoMessage::HelpInstall) {
        addition = InfoMessage::HelpOptionsAddition;
    } else if (st.helpTextId == InfoMessage::HelpReinstall) {
        addition = InfoMessage::HelpReinstallAddition;
    }
    // The addition gets only the room that is left: after a base text of 900 characters the limit
    // passed is 101. A base text that already fills the limit gets no addition.
    if (addition && text.size() < kHelpTextMax) {
        text += GetMessageText(s, *addition, kNoDirectory, kHelpTextMax - text.size());
    }
    text = ThroughBlock(first, text);

    const std::string_view name = Text(s.application.Name);
    const std::size_t returns =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r'));
    // Room for three names, one line feed for each carriage return and the terminator: 100
    // characters with 2 returns and a name of 10 give 100 + 30 + 2 + 1 = 133.
    const std::size_t size = text.size() + 3 * name.size() + returns + 1;
    win::GlobalBlock second(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, size);
    if (!second) {
        // The first block is given back before the error is reported, so it is not held while
        // memory is short.
        first.reset();
        ReportError(s, ErrorCode::NoMemory);
        return {};
    }
    std::string result = FormatMessage(text, {name, name, name}, size);
    ExpandLineBreaks(result);
    return ThroughBlock(second, result);
}

// Ends the dialog with 1 for OK and with 0 when there is no text to show. Messages for a window
// without the state are left to the default handling.
win::BOOL HELPDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                      win::LPARAM /*lParam*/) {
    InstallerState* state = StateOf(dialog);
    if (state == nullptr) {
        return 0;
    }
    InstallerState& st = *state;
    switch (message) {
        case win::WM_INITDIALOG: {
            const std::string text = ComposeHelpText(st);
            if (text.empty()) {
                win::EndDialog(dialog, 0);
                return 1;
            }
            win::SetDlgItemText(dialog, ID_HELPTEXT, text);
            MakeReadOnlyText(st, win::GetDlgItem(dialog, ID_HELPTEXT));
            return 1;
        }
        case win::WM_COMMAND:
            if (wParam == win::IDOK) {
                win::EndDialog(dialog, 1);
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

int RunHelpDialog(InstallerState& st, win::HWND owner) {
    // The property is passed along with the creation, because the procedure already needs the
    // state when it handles WM_INITDIALOG.
    return win::DialogBox(st.instance, kHelpTemplateName, owner, &HELPDLGPROC, StateProperty(st));
}

}  // namespace install
