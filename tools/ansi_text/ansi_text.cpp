/*
 * Converts text between code page 1252 and UTF-8 by way of Unicode code points. One
 * byte-to-code-point mapping serves both directions: ToUtf8 looks up each byte and encodes the
 * result, while FromUtf8 decodes one code point at a time and searches the 256 bytes for the one
 * that maps to it. A failure anywhere in FromUtf8 drops the whole result.
 */
#include "tools/ansi_text/ansi_text.h"

#include <array>
#include <cstdint>

namespace ansi_text {

namespace {

// Both the mark of a hole in the table and the replacement character itself, so ToUtf8 needs no
// special case for undefined bytes.
constexpr char32_t kUndefined = 0xFFFD;

// The characters of bytes 0x80 to 0x9F; the others stand for the code point of their value.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC,     kUndefined, 0x201A, 0x0192, 0x201E, 0x2026,     0x2020, 0x2021,
    0x02C6,     0x2030,     0x0160, 0x2039, 0x0152, kUndefined, 0x017D, kUndefined,
    kUndefined, 0x2018,     0x2019, 0x201C, 0x201D, 0x2022,     0x2013, 0x2014,
    0x02DC,     0x2122,     0x0161, 0x203A, 0x0153, kUndefined, 0x017E, 0x0178,
};

char32_t CodePoint(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : char32_t{byte};
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // Three bytes are enough, as no code point in the table passes U+FFFF. The euro sign,
        // 0x20AC, gives 0xE2 0x82 0xAC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The next code point of utf8 from at, which moves past it; nullopt when it is not UTF-8.
std::optional<char32_t> NextCodePoint(std::string_view utf8, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    std::size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // Tested before the continuation bytes are read. The caller's loop keeps at below the size, so
    // the subtraction cannot wrap.
    if (utf8.size() - at < length) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(utf8[at + i]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        c = (c << 6) | (next & 0x3F);
    }
    at += length;
    return c;
}

}  // namespace

std::string ToUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (char ch : ansi) {
        // Where char is signed, byte 0xE9 would be negative without the cast.
        AppendUtf8(out, CodePoint(static_cast<unsigned char>(ch)));
    }
    return out;
}

std::optional<std::string> FromUtf8(std::string_view utf8) {
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        std::optional<char32_t> c = NextCodePoint(utf8, at);
        if (!c) {
            return std::nullopt;
        }
        std::optional<unsigned> byte;
        for (unsigned b = 0; b < 256 && !byte; ++b) {
            // Without the second test U+FFFD would match 0x81, the first hole.
            if (CodePoint(static_cast<unsigned char>(b)) == *c && *c != kUndefined) {
                byte = b;
            }
        }
        if (!byte) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(*byte));
    }
    return out;
}

}  // namespace ansi_text
