/*
 * Loads the converter's strings and shows them in a box, in the message area of the window, or in
 * both. The two box functions get their text from MessageText and pass it to ShowText, so a caller
 * can ask MessageText for the same wording without showing it. The progress line is kept in the
 * state and grows from call to call until it is reset.
 */
#include "vtlconv1/pipeline/messages.h"

#include <optional>
#include <string>

#include "platform/kernel/progress.h"
#include "vtlconv1/resources/resource_ids.h"

namespace vtlconv1 {

namespace {

constexpr std::size_t kMessageBufferSize = 256;
constexpr std::size_t kFileMessageTextSize = 243;
constexpr std::string_view kProgressStart = "Converting Data.";
constexpr std::string_view kProgressStep = " .";

void ShowText(win::HWND owner, const std::string& text, bool toMessageArea) {
    win::MessageBox(owner, text, kBoxCaption, win::MB_OK | win::MB_ICONEXCLAMATION);
    if (toMessageArea) {
        // MessageBox returns after the user has answered, so the area changes when the box is
        // gone.
        win::SetDlgItemText(owner, ID_MESSAGES, text);
    }
}

}  // namespace

std::string FormatFileMessage(std::string_view text, std::string_view fileName) {
    std::string out;
    // For "File '%s' already converted" the marker is at 6, so the name goes between the first 6
    // characters and the text from 8 on. A text without a marker drops the name.
    std::size_t at = text.find("%s");
    if (at == std::string_view::npos) {
        out.assign(text);
    } else {
        out.assign(text.substr(0, at));
        out.append(fileName);
        out.append(text.substr(at + 2));
    }
    if (out.size() > kMessageBufferSize - 1) {
        out.resize(kMessageBufferSize - 1);
    }
    return out;
}

std::string MessageText(win::HINSTANCE instance, win::UINT id,
                        std::optional<std::string_view> fileName) {
    if (!fileName) {
        return win::LoadString(instance, id, kMessageBufferSize);
    }
    return FormatFileMessage(win::LoadString(instance, id, kFileMessageTextSize), *fileName);
}

void ShowMessage(win::HINSTANCE instance, win::HWND owner, win::UINT id) {
    ShowText(owner, MessageText(instance, id, std::nullopt),
             id != IDS_ALREADY_RUNNING && id != IDS_CLOSE_VANTREL);
}

void ShowFileMessage(win::HINSTANCE instance, win::HWND owner, win::UINT id,
                     std::string_view fileName) {
    ShowText(owner, MessageText(instance, id, fileName), true);
}

void LoadMessageArea(win::HINSTANCE instance, win::HWND window, win::UINT id) {
    win::SetDlgItemText(window, ID_MESSAGES, win::LoadString(instance, id, kMessageBufferSize));
}

int ConfirmBackup(win::HINSTANCE instance, win::HWND owner) {
    std::string text = win::LoadString(instance, IDS_BACKUP, kMessageBufferSize);
    int answer =
        win::MessageBox(owner, text, kBoxCaption, win::MB_OKCANCEL | win::MB_ICONEXCLAMATION);
    // Any answer but OK, a failed box included, counts as declined.
    return answer == win::IDOK ? 0 : 1;
}

void AdvanceProgress(ConverterState& state, bool reset) {
    if (reset) {
        // The append below also runs after a reset, so the line starts as "Converting Data. .".
        state.progressText.assign(kProgressStart);
    }
    // Once full, the line stops growing.
    if (state.progressText.size() + kProgressStep.size() <= kProgressTextSize - 1) {
        state.progressText.append(kProgressStep);
    }
    win::SetDlgItemText(state.mainWindow, ID_MESSAGES, state.progressText);
    platform::PulseProgress();  // the line is shown while the step goes on
}

}  // namespace vtlconv1
