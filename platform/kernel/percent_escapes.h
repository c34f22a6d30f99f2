// Text kept in the runtime directory's files with its bytes escaped: a byte that is not plain
// for its file is written as '%' and two upper-case hexadecimal digits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace win {

// The text with every byte for which plain() is false escaped ('%' must never be plain).
std::string PercentEncode(std::string_view text, bool (*plain)(unsigned char));
// The bytes of escaped text; nullopt when an escape is cut short or not two hexadecimal digits.
std::optional<std::string> PercentDecode(std::string_view text);

}  // namespace win
