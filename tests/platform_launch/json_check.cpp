/*
 * A strict JSON reader for checking what the programs write; its strings come out as Windows-1252
 * bytes. Parse makes a Reader, whose Document reads one value by recursive descent and accepts
 * nothing but blanks after it. The methods share a position that only moves forward and the first
 * error message. A failure passes up as false or an empty optional, and Document adds the offset
 * where reading stopped.
 */
#include "tests/platform_launch/json_check.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace jsoncheck {

namespace {

// Entry i is the code point of byte 0x80 + i, so the order of the entries must not change.
constexpr std::array<uint16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::optional<char> ToWindows1252(uint32_t code) {
    // In these two ranges the code point and the byte are the same number; the bytes from 0x80 to
    // 0x9F go through the table.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
        return static_cast<char>(code);
    }
    // The index gives the byte: 0x0192 stands at index 3 and becomes 0x83. A code found nowhere,
    // such as 0x0080, has no byte.
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == code) {
            return static_cast<char>(0x80 + i);
        }
    }
    return std::nullopt;
}

class Reader {
  public:
    explicit Reader(std::string_view text) : s_(text) {}

    std::optional<Value> Document(std::string& error) {
        std::optional<Value> v = ReadValue(0);
        Blank();
        // Only reached with a message still empty when the value was good, so it can be set
        // directly here.
        if (v && pos_ != s_.size()) {
            error_ = "text after the value";
            v.reset();
        }
        if (!v) {
            // The caller's string is written on failure only. The offset is where reading stopped,
            // which can be just past the offending character.
            error = error_ + " at offset " + std::to_string(pos_);
        }
        return v;
    }

  private:
    void Blank() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) {
            ++pos_;
        }
    }
    bool Fail(const char* message) {
        // The first message stays, as it is the one closest to the cause.
        if (error_.empty()) {
            error_ = message;
        }
        return false;
    }
    bool Literal(std::string_view word) {
        // Near the end of the text substr returns fewer characters, which then simply do not
        // match.
        if (s_.substr(pos_, word.size()) != word) {
            return Fail("bad literal");
        }
        pos_ += word.size();
        return true;
    }

    std::optional<Value> ReadValue(int depth) {
        // Bounds the recursion, so deeply nested input gives an error instead of using up the
        // stack. The outermost value has depth 0, so depth 64 is still read.
        if (depth > 64) {
            Fail("too deep");
            return std::nullopt;
        }
        Blank();
        if (pos_ >= s_.size()) {
            Fail("missing value");
            return std::nullopt;
        }
        Value v;
        char c = s_[pos_];
        if (c == '{') {
            v.kind = Value::Kind::Object;
            ++pos_;
            Blank();
            // The empty object is settled before the loop. After a comma the loop wants another
            // key, so {"a":1,} fails.
            if (pos_ < s_.size() && s_[pos_] == '}') {
                ++pos_;
                return v;
            }
            for (;;) {
                Blank();
                std::string key;
                if (!String(key)) {
                    return std::nullopt;
                }
                Blank();
                if (pos_ >= s_.size() || s_[pos_++] != ':') {
                    Fail("missing colon");
                    return std::nullopt;
                }
                std::optional<Value> item = ReadValue(depth + 1);
                if (!item) {
                    return std::nullopt;
                }
                // Members keep their order and a repeated key is stored again; Get then finds the
                // first.
                v.object.push_back({std::move(key), std::move(*item)});
                Blank();
                if (pos_ < s_.size() && s_[pos_] == ',') {
                    ++pos_;
                    continue;
                }
                if (pos_ < s_.size() && s_[pos_] == '}') {
                    ++pos_;
                    return v;
                }
                Fail("bad object");
                return std::nullopt;
            }
        }
        if (c == '[') {
            v.kind = Value::Kind::Array;
            ++pos_;
            Blank();
            // As with objects, only an empty array may close here; after a comma a value has to
            // follow.
            if (pos_ < s_.size() && s_[pos_] == ']') {
                ++pos_;
                return v;
            }
            for (;;) {
                std::optional<Value> item = ReadValue(depth + 1);
                if (!item) {
                    return std::nullopt;
                }
                v.array.push_back(std::move(*item));
                Blank();
                if (pos_ < s_.size() && s_[pos_] == ',') {
                    ++pos_;
                    continue;
                }
                if (pos_ < s_.size() && s_[pos_] == ']') {
                    ++pos_;
                    return v;
                }
                Fail("bad array");
                return std::nullopt;
            }
        }
        if (c == '"') {
            v.kind = Value::Kind::String;
            if (!String(v.string)) {
                return std::nullopt;
            }
            return v;
        }
        if (c == 't' || c == 'f') {
            v.kind = Value::Kind::Bool;
            v.boolean = c == 't';
            if (!Literal(c == 't' ? "true" : "false")) {
                return std::nullopt;
            }
            return v;
        }
        // Nothing is set for null, so the value keeps the kind a new Value starts with.
        if (c == 'n') {
            if (!Literal("null")) {
                return std::nullopt;
            }
            return v;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t start = pos_;
            if (s_[pos_] == '-') {
                ++pos_;
            }
            if (pos_ >= s_.size() || s_[pos_] < '0' || s_[pos_] > '9') {
                Fail("bad number");
                return std::nullopt;
            }
            // Refuses 01, while 0 and 0.5 pass because no digit follows the zero.
            if (s_[pos_] == '0' && pos_ + 1 < s_.size() && s_[pos_ + 1] >= '0' &&
                s_[pos_ + 1] <= '9') {
                Fail("leading zero");
                return std::nullopt;
            }
            while (pos_ < s_.size() &&
                   ((s_[pos_] >= '0' && s_[pos_] <= '9') || s_[pos_] == '.' || s_[pos_] == 'e' ||
                    s_[pos_] == 'E' || s_[pos_] == '+' || s_[pos_] == '-')) {
                ++pos_;
            }
            v.kind = Value::Kind::Number;
            v.number = std::strtod(std::string(s_.substr(start, pos_ - start)).c_str(), nullptr);
            return v;
        }
        Fail("unexpected character");
        return std::nullopt;
    }

    bool Hex4(uint32_t& out) {
        // Checked once for all four digits, so the loop can read without looking at the end again.
        if (pos_ + 4 > s_.size()) {
            return Fail("short \\u escape");
        }
        out = 0;
        for (int i = 0; i < 4; ++i) {
            char h = s_[pos_++];
            // Each digit moves the earlier ones up by four bits: 20AC grows as 0x2, 0x20, 0x20A,
            // 0x20AC.
            out <<= 4;
            if (h >= '0' && h <= '9') {
                out |= static_cast<uint32_t>(h - '0');
            } else if (h >= 'a' && h <= 'f') {
                out |= static_cast<uint32_t>(h - 'a' + 10);
            } else if (h >= 'A' && h <= 'F') {
                out |= static_cast<uint32_t>(h - 'A' + 10);
            } else {
                return Fail("bad \\u escape");
            }
        }
        return true;
    }

    bool Put(std::string& out, uint32_t code) {
        std::optional<char> b = ToWindows1252(code);
        if (!b) {
            return Fail("a character Windows-1252 does not have");
        }
        out += *b;
        return true;
    }

    // Adds to out without clearing it, so callers pass an empty string. The position must be on
    // the opening quote and ends after the closing one.
    bool String(std::string& out) {
        if (pos_ >= s_.size() || s_[pos_] != '"') {
            return Fail("expected a string");
        }
        ++pos_;
        for (;;) {
            if (pos_ >= s_.size()) {
                return Fail("string not closed");
            }
            unsigned char c = static_cast<unsigned char>(s_[pos_++]);
            if (c == '"') {
                return true;
            }
            // JSON allows these characters only as escapes, so a raw line break within a string is
            // an error.
            if (c < 0x20) {
                return Fail("raw control character in a string");
            }
            if (c == '\\') {
                if (pos_ >= s_.size()) {
                    return Fail("escape at the end");
                }
                char e = s_[pos_++];
                uint32_t code = 0;
                switch (e) {
                    case '"':
                        code = '"';
                        break;
                    case '\\':
                        code = '\\';
                        break;
                    case '/':
                        code = '/';
                        break;
                    case 'b':
                        code = 8;
                        break;
                    case 'f':
                        code = 12;
                        break;
                    case 'n':
                        code = 10;
                        break;
                    case 'r':
                        code = 13;
                        break;
                    case 't':
                        code = 9;
                        break;
                    case 'u':
                        if (!Hex4(code)) {
                            return false;
                        }
                        break;
                    default:
                        return Fail("bad escape");
                }
                if (!Put(out, code)) {
                    return false;
                }
                continue;
            }
            if (c < 0x80) {
                out += static_cast<char>(c);
                continue;
            }
            // The lead byte tells how many bytes follow. 0x80 to 0xBF can only continue a
            // character, and 0xC0 and 0xC1 could only start an overlong one, so both give -1.
            int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
            if (extra < 0 || c > 0xF4) {
                return Fail("bad UTF-8");
            }
            // The mask keeps the lead byte's own bits: 0x1F, 0x0F or 0x07 for one, two or three
            // more bytes. For E2 82 AC the code goes 0x2, 0x82, 0x20AC, which Put stores as byte
            // 0x80.
            uint32_t code = c & (0x3F >> extra);
            for (int i = 0; i < extra; ++i) {
                if (pos_ >= s_.size() || (static_cast<unsigned char>(s_[pos_]) & 0xC0) != 0x80) {
                    return Fail("bad UTF-8");
                }
                code = (code << 6) | (static_cast<unsigned char>(s_[pos_++]) & 0x3F);
            }
            // A code that fits a shorter form must use it: E0 80 AF would give 0x2F, a plain
            // slash. Two-byte forms need no test, as their lead byte starts at 0xC2.
            if ((extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000)) {
                return Fail("overlong UTF-8");
            }
            if (!Put(out, code)) {
                return false;
            }
        }
    }

    // A view of the caller's text, which must outlive the Reader.
    std::string_view s_;
    std::size_t pos_ = 0;
    std::string error_;
};

}  // namespace

// A value that is not an object has no members and gives null. The pointer leads into this value
// and is good only as long as it lives unchanged.
const Value* Value::Get(std::string_view key) const {
    for (const auto& [k, v] : object) {
        if (k == key) {
            return &v;
        }
    }
    return nullptr;
}

std::optional<Value> Parse(std::string_view text, std::string& error) {
    return Reader(text).Document(error);
}

}  // namespace jsoncheck
