/*
 * Escapes bytes as '%' and two digits, and reverses it; the caller's predicate decides which bytes
 * stay as they are.
 */
#include "platform/kernel/percent_escapes.h"

namespace win {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Lower-case digits give -1, so "%2f" does not decode while "%2F" does.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string PercentEncode(std::string_view text, bool (*plain)(unsigned char)) {
    std::string out;
    // Unsigned, so that bytes from 0x80 up shift to a digit index of 0 to 15.
    for (unsigned char c : text) {
        if (c != '%' && plain(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 0xF];
        }
    }
    return out;
}

std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, and 0 + 2 reaches it.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int hi = HexValue(text[i + 1]);
        const int lo = HexValue(text[i + 2]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

}  // namespace win
