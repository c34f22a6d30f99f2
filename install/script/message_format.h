// The one formatter of the installer's messages. It substitutes %s with the given texts (a
// missing text shows as "(null)"), %d, %u, %X and %c with the given numbers and characters,
// and %% with a percent sign; any other conversion, and a conversion whose argument is missing
// or of another kind, is shown literally. A format that came from install.inf is given texts
// only, so it can never make the formatter read anything else.
//
// The result always fits its buffer: when it would not, the longest inserted texts are
// shortened and end in "..." to show that they were cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace install {

struct MessageArg {
    enum class Kind { Text, Null, Number, Char };
    Kind kind = Kind::Null;
    std::string_view text;
    int32_t number = 0;
    char character = 0;

    MessageArg(std::string_view t) : kind(Kind::Text), text(t) {}
    MessageArg(const char* t) : kind(Kind::Text), text(t) {}
    MessageArg(const std::string& t) : kind(Kind::Text), text(t) {}
    MessageArg(int n) : kind(Kind::Number), number(n) {}
    MessageArg(char c) : kind(Kind::Char), character(c) {}
    static MessageArg Null() { return MessageArg(); }

  private:
    MessageArg() = default;
};

inline constexpr std::string_view kShortenedMark = "...";

// Formats into at most capacity - 1 characters (capacity counts the terminator, as the buffer
// would).
std::string FormatMessage(std::string_view format, std::span<const MessageArg> args,
                          std::size_t capacity);
inline std::string FormatMessage(std::string_view format, std::initializer_list<MessageArg> args,
                                 std::size_t capacity) {
    return FormatMessage(format, std::span<const MessageArg>(args.begin(), args.size()), capacity);
}

}  // namespace install
