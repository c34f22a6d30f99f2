#include "platform/frontend/batch/transcript.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace batch {

namespace {

// Unicode code points of the bytes 0x80 to 0x9F in Windows-1252; the five bytes it leaves
// undefined stand for the control characters of the same number.
constexpr std::array<uint16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendEscape(std::string& out, unsigned code) {
    constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    out += kHex[(code >> 12) & 0xF];
    out += kHex[(code >> 8) & 0xF];
    out += kHex[(code >> 4) & 0xF];
    out += kHex[code & 0xF];
}

void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string JsonString(std::string_view windows1252) {
    std::string out = "\"";
    for (unsigned char c : windows1252) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    AppendEscape(out, c);
                } else if (c < 0x80) {
                    out += static_cast<char>(c);
                } else if (c < 0xA0) {
                    unsigned code = kHigh[c - 0x80];
                    if (code < 0xA0) {
                        AppendEscape(out, code);  // a control character: keep it visible
                    } else {
                        AppendUtf8(out, code);
                    }
                } else {
                    AppendUtf8(out, c);  // 0xA0 to 0xFF are the code points of the same number
                }
        }
    }
    out += '"';
    return out;
}

bool Transcript::Open(const std::string& hostPath) {
    out_.open(hostPath, std::ios::binary | std::ios::trunc);
    return out_.is_open();
}

void Transcript::WriteLine(const std::string& line) {
    if (!out_.is_open()) {
        return;
    }
    errno = 0;
    out_ << line << '\n';
    out_.flush();
    if (!out_ && failure_.empty()) {
        const int error = errno;
        failure_ = error != 0 ? std::strerror(error) : "the file takes no more";
    }
}

void Transcript::Box(std::string_view caption, std::string_view text, uint32_t style,
                     std::string_view answer) {
    WriteLine("{\"event\":\"box\",\"caption\":" + JsonString(caption) +
              ",\"text\":" + JsonString(text) + ",\"style\":" + std::to_string(style) +
              ",\"answer\":" + JsonString(answer) + "}");
}

void Transcript::Wait(std::string_view window,
                      const std::vector<std::pair<int, std::string>>& controls,
                      const std::vector<std::string>& actions,
                      const std::vector<std::string>& failed) {
    std::string line = "{\"event\":\"wait\",\"window\":" + JsonString(window) + ",\"controls\":{";
    bool first = true;
    for (const auto& [id, text] : controls) {
        if (!first) {
            line += ',';
        }
        first = false;
        line += JsonString(std::to_string(id)) + ":" + JsonString(text);
    }
    line += "},\"actions\":[";
    first = true;
    for (const auto& action : actions) {
        if (!first) {
            line += ',';
        }
        first = false;
        line += JsonString(action);
    }
    line += "]";
    if (!failed.empty()) {
        line += ",\"failed\":[";
        first = true;
        for (const auto& action : failed) {
            if (!first) {
                line += ',';
            }
            first = false;
            line += JsonString(action);
        }
        line += "]";
    }
    line += "}";
    WriteLine(line);
}

void Transcript::End(int status) {
    WriteLine("{\"event\":\"end\",\"status\":" + std::to_string(status) + "}");
}

}  // namespace batch
