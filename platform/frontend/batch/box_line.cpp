/*
 * Turns the text of a box or a wait into a single printable UTF-8 line. BoxLine looks for a
 * message number at the end, moves it to the front and passes the rest through PlainLine.
 * AnsweredBoxLine and AnsweredWaitLine add what was answered; no state is kept between calls.
 */
#include "platform/frontend/batch/box_line.h"

#include "platform/frontend/batch/charset.h"

namespace batch {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view TrimEnd(std::string_view s) {
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

}  // namespace

std::string PlainLine(std::string_view windows1252) {
    std::string out;
    out.reserve(windows1252.size());
    for (std::size_t i = 0; i < windows1252.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(windows1252[i]);
        if (c == '\r' && i + 1 < windows1252.size() && windows1252[i + 1] == '\n') {
            continue;  // one line break, one space
        }
        unsigned code = CodePoint(c);
        // The second range also catches the control characters that CodePoint returns for the
        // undefined bytes.
        AppendUtf8(out, code < 0x20 || (code >= 0x7F && code < 0xA0) ? ' ' : code);
    }
    return out;
}

std::string BoxLine(std::string_view windows1252) {
    std::string_view text = TrimEnd(windows1252);
    if (!text.empty() && text.back() == ')') {
        std::size_t digits = text.size() - 1;
        while (digits > 0 && IsDigit(text[digits - 1])) {
            --digits;
        }
        constexpr std::string_view kInfo = "(INFO";
        std::size_t numberEnd = text.size() - 1;
        // At least one digit must stand before the bracket, and at least six characters before the
        // digits, or open would wrap below zero. For "A: (INFO 209)" numberEnd is 12, digits 9 and
        // open 3, which gives "INFO 209: A:".
        if (digits < numberEnd && digits > kInfo.size()) {
            char separator = text[digits - 1];
            std::size_t open = digits - 1 - kInfo.size();
            if ((separator == ' ' || separator == '-') &&
                text.substr(open, kInfo.size()) == kInfo) {
                std::string number(text.substr(digits, numberEnd - digits));
                std::string before = PlainLine(TrimEnd(text.substr(0, open)));
                return "INFO " + number + (before.empty() ? "" : ": " + before);
            }
        }
    }
    return PlainLine(text);
}

std::string AnsweredBoxLine(std::string_view text, std::string_view answer) {
    // The answer is appended as given, without PlainLine, so it must already be one plain line.
    return BoxLine(text) + " -> " + std::string(answer);
}

std::string AnsweredWaitLine(std::string_view window, const std::vector<std::string>& actions) {
    std::string out = "window " + PlainLine(window) + " ->";
    for (std::size_t i = 0; i < actions.size(); ++i) {
        out += (i == 0 ? " " : ", ") + PlainLine(actions[i]);
    }
    return out;
}

}  // namespace batch
