// A small strict JSON reader for checking transcripts: one value a line, nothing after it.
// Strings come back as the Windows-1252 bytes their characters stand for, so a test can
// compare them byte for byte with what the program showed.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jsoncheck {

struct Member;

struct Value {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string string;  // Windows-1252 bytes
    std::vector<Value> array;
    // In order, duplicate keys kept. Members of their own type rather than pairs: a pair
    // cannot hold the Value that is still being declared.
    std::vector<Member> object;

    const Value* Get(std::string_view key) const;
};

struct Member {
    std::string key;
    Value value;
};

// nullopt (error filled) unless text is exactly one valid JSON value (whitespace around it
// allowed) whose strings are valid UTF-8 of characters that Windows-1252 has.
std::optional<Value> Parse(std::string_view text, std::string& error);

}  // namespace jsoncheck
