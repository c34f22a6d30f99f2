/*
 * Turns the events of a run into JSON text, one object on a line. The event methods build their
 * line by hand and hand it to WriteLine, which is the one place that writes to the stream; texts
 * go through JsonString first, so Windows-1252 bytes come out as valid JSON. Open has to succeed
 * before the first event, since lines written without an open file are dropped silently. A picture
 * name set by NamePicture is shared state that box and wait lines both pick up.
 */
#include "platform/frontend/batch/transcript.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/frontend/batch/charset.h"

namespace batch {

namespace {

void AppendEscape(std::string& out, unsigned code) {
    constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    out += kHex[(code >> 12) & 0xF];
    out += kHex[(code >> 8) & 0xF];
    out += kHex[(code >> 4) & 0xF];
    out += kHex[code & 0xF];
}

}  // namespace

// The result includes its surrounding quotes, so callers join it straight into a line.
std::string JsonString(std::string_view windows1252) {
    std::string out = "\"";
    // The bytes are taken as unsigned: as negative chars, those from 0x80 up would pass the test
    // for control characters below.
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
                } else {
                    // Byte 0x80 maps to 0x20AC and is written as the UTF-8 bytes E2 82 AC; byte
                    // 0x81 maps to itself and is escaped.
                    unsigned code = CodePoint(c);
                    if (code < 0xA0) {
                        AppendEscape(out, code);  // a control character: keep it visible
                    } else {
                        AppendUtf8(out, code);
                    }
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
    // Cleared so that a value left by some earlier call is not reported as the reason.
    errno = 0;
    out_ << line << '\n';
    // Flushing each line brings a write error to light here, and keeps the lines so far if the
    // program ends abruptly.
    out_.flush();
    // Only the first failure is recorded; the stream stays failed, so later lines cannot replace
    // the reason.
    if (!out_ && failure_.empty()) {
        const int error = errno;
        failure_ = error != 0 ? std::strerror(error) : "the file takes no more";
    }
}

void Transcript::Box(std::string_view caption, std::string_view text, uint32_t style,
                     std::string_view answer) {
    WriteLine("{\"event\":\"box\",\"caption\":" + JsonString(caption) +
              ",\"text\":" + JsonString(text) + ",\"style\":" + std::to_string(style) +
              ",\"answer\":" + JsonString(answer) + PictureField() + "}");
}

// The name stays in force for later boxes and waits until the next call; an empty one leaves the
// field out.
void Transcript::NamePicture(std::string file) {
    picture_ = std::move(file);
}

std::string Transcript::PictureField() const {
    return picture_.empty() ? std::string() : ",\"picture\":" + JsonString(picture_);
}

void Transcript::Diskette(char drive, int number, std::string_view source, std::string_view label) {
    WriteLine("{\"event\":\"diskette\",\"drive\":" + JsonString(std::string(1, drive)) +
              ",\"number\":" + std::to_string(number) + ",\"source\":" + JsonString(source) +
              ",\"label\":" + JsonString(label) + "}");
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
        // JSON keys must be strings, so control 106 is written as "106".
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
    // Unlike "actions", which appears even as an empty list, this field is present only when
    // something failed.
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
    line += PictureField() + "}";
    WriteLine(line);
}

void Transcript::Plan(std::string_view action, std::string_view path,
                      std::optional<uint64_t> size) {
    // The test is for presence, not value: a size of 0 is still written.
    WriteLine("{\"event\":\"plan\",\"action\":" + JsonString(action) + ",\"path\":" +
              JsonString(path) + (size ? ",\"size\":" + std::to_string(*size) : "") + "}");
}

void Transcript::PlanProfile(std::string_view section, std::string_view key,
                             const std::optional<std::string>& value,
                             const std::optional<std::string>& was) {
    // An absent value becomes a bare null, distinct from an empty text, which becomes "".
    auto text = [](const std::optional<std::string>& v) { return v ? JsonString(*v) : "null"; };
    WriteLine("{\"event\":\"plan\",\"action\":\"win.ini\",\"section\":" + JsonString(section) +
              ",\"key\":" + JsonString(key) + ",\"value\":" + text(value) +
              ",\"was\":" + text(was) + "}");
}

void Transcript::End(int status) {
    WriteLine("{\"event\":\"end\",\"status\":" + std::to_string(status) + "}");
}

}  // namespace batch
