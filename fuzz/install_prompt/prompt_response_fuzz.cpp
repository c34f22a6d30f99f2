// Any response format of the prompt section (at most 80 characters) against any typed answer
// (at most 40): the match never reads outside either text, changes the answer only by
// upper-casing letters, and gives the same result when run again on the changed answer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "install/script/prompt.h"

namespace {

constexpr std::size_t kFormatMax = 80;
constexpr std::size_t kAnswerMax = 40;

bool IsUpperOf(char changed, char original) {
    return original >= 'a' && original <= 'z' && changed == original - 'a' + 'A';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t formatLength = std::min<std::size_t>(data[0] % (kFormatMax + 1), size - 1);
    const std::string format(reinterpret_cast<const char*>(data + 1), formatLength);
    const std::size_t rest = size - 1 - formatLength;
    const std::string typed(reinterpret_cast<const char*>(data + 1 + formatLength),
                            std::min(rest, kAnswerMax));

    std::string answer = typed;
    const int first = install::MatchResponse(format, answer);
    if (first != 0 && first != 1) {
        std::abort();
    }
    if (answer.size() != typed.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < answer.size(); ++i) {
        if (answer[i] != typed[i] && !IsUpperOf(answer[i], typed[i])) {
            std::abort();
        }
    }
    std::string again = answer;
    if (install::MatchResponse(format, again) != first || again != answer) {
        std::abort();
    }
    return 0;
}
