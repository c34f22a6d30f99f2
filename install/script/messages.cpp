/*
 * Builds the installer's message texts from string resources and shows them in boxes. ReportError
 * gets its text from ComposeErrorMessage; ShowInstallMessage gets its own from GetMessageText,
 * which prefers the script's replacement to the resource. Both paths format the INFO suffix first
 * and give the body the room that is left, so a long body is shortened rather than the suffix.
 * They share s.messages, which holds the resource instance, the owner of error boxes and the
 * line-break character.
 */
#include "install/script/messages.h"

#include "install/resources/string_ids.h"
#include "install/script/info_messages.h"

namespace install {

std::string LoadResourceString(ScriptState& s, win::UINT id, std::size_t max) {
    return win::LoadString(s.messages.instance, id, max);
}

std::string ResourceString(ScriptState& s, win::UINT id) {
    return LoadResourceString(s, id, kResourceStringSize);
}

std::string ComposeErrorMessage(ScriptState& s, ErrorCode code,
                                std::initializer_list<MessageArg> args) {
    const unsigned c = Number(code);
    if (code == ErrorCode::AlreadyReported) {
        return {};
    }
    const std::string suffix = FormatMessage(ResourceString(s, IDS_INFO_SUFFIX),
                                             {static_cast<int>(c)}, kResourceStringSize);
    // With a suffix of 10 characters the body gets a capacity of 634, so at most 633 characters,
    // and the whole stays within 643 plus the terminator.
    const std::size_t bodySize =
        kErrorMessageSize > suffix.size() ? kErrorMessageSize - suffix.size() : 1;
    std::string body;
    // Codes from here up have no text of their own: args is ignored and the number becomes the
    // only argument.
    if (c >= IDS_UNKNOWN_ERROR) {
        body = FormatMessage(LoadResourceString(s, IDS_UNKNOWN_ERROR, kErrorFormatSize),
                             {static_cast<int>(c)}, bodySize);
    } else {
        std::string format;
        if (c <= 34) {
            format = LoadResourceString(s, IDS_READING_PREFIX, kErrorFormatSize);
        }
        // The prefix uses up part of the format's room: after one of 20 characters, 336 is left
        // for the error's own text.
        format += LoadResourceString(s, c, kErrorFormatSize - format.size());
        body =
            FormatMessage(format, std::span<const MessageArg>(args.begin(), args.size()), bodySize);
    }
    return body + suffix;
}

void ReportError(ScriptState& s, ErrorCode code, std::initializer_list<MessageArg> args) {
    if (code == ErrorCode::AlreadyReported) {
        return;
    }
    std::string message = ComposeErrorMessage(s, code, args);
    std::string caption = ResourceString(s, IDS_ERROR_CAPTION);
    win::MessageBox(s.messages.owner, message, caption, kErrorBoxStyle);
}

void ApplyLineBreaks(ScriptState& s, std::string& text) {
    if (!s.messages.lineBreakLoaded) {
        // Set before the load, so an empty resource is not tried again and the character already
        // in the state stays in use.
        s.messages.lineBreakLoaded = true;
        std::string mark = LoadResourceString(s, IDS_LINE_BREAK, kLineBreakStringSize);
        if (!mark.empty()) {
            s.messages.lineBreakChar = mark[0];
        }
    }
    for (char& c : text) {
        if (c == s.messages.lineBreakChar) {
            c = '\r';
        }
    }
}

std::string GetMessageText(ScriptState& s, InfoMessage number, int directory, std::size_t max) {
    std::string text;
    if (!FindInfoMessage(s, StringId(number), directory, text, max)) {
        text = LoadResourceString(s, StringId(number), max);
        if (text.empty()) {
            return {};
        }
    }
    // Done before any argument is inserted, so a line-break character inside an inserted text is
    // left alone.
    ApplyLineBreaks(s, text);
    return text;
}

int ShowInstallMessage(ScriptState& s, const MessageRequest& request) {
    std::string text = GetMessageText(s, request.number, request.directory, kMessageTextMax);
    if (text.empty()) {
        return 0;
    }
    // A missing first text becomes an empty one and so does not show as "(null)". A missing second
    // does, when a third is given.
    std::optional<std::string_view> first = request.first.value_or(std::string_view());
    std::optional<std::string_view> second = request.second;
    std::optional<std::string_view> third = request.third;
    // The last text given fills the places after it: A alone gives A, A, A, and A with B gives A,
    // B, B.
    if (!third) {
        if (second) {
            third = second;
        } else {
            second = first;
            third = first;
        }
    }
    auto arg = [](const std::optional<std::string_view>& t) {
        return t ? MessageArg(*t) : MessageArg::Null();
    };
    const MessageArg args[] = {arg(first), arg(second), arg(third)};
    // Counts the texts after the filling above, so a first text given alone is counted three
    // times, once for each %s it may fill.
    const std::size_t size = text.size() + (first ? first->size() : 0) +
                             (second ? second->size() : 0) + (third ? third->size() : 0) +
                             kMessageExtraSize;
    const std::string suffix =
        FormatMessage(ResourceString(s, IDS_INFO_SUFFIX),
                      {static_cast<int>(StringId(request.number))}, kResourceStringSize);
    const std::size_t bodySize = size > suffix.size() ? size - suffix.size() : 1;
    std::string message = FormatMessage(text, args, bodySize) + suffix;
    return win::MessageBox(request.owner, message, request.caption, request.style);
}

}  // namespace install
