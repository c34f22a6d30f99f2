// Cutting a fuzz input into the several inputs of one run: pieces separated by "\n--next--\n".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

inline constexpr std::string_view kPieceBreak = "\n--next--\n";

// The input cut at each break into at most `most` pieces (the last takes the rest, breaks
// included); padded, always `most` pieces, the missing ones empty.
inline std::vector<std::string_view> Pieces(std::string_view input, std::size_t most,
                                            bool padded = false) {
    std::vector<std::string_view> pieces;
    while (pieces.size() + 1 < most) {
        const std::size_t at = input.find(kPieceBreak);
        if (at == std::string_view::npos) {
            break;
        }
        pieces.push_back(input.substr(0, at));
        input.remove_prefix(at + kPieceBreak.size());
    }
    pieces.push_back(input);
    if (padded) {
        pieces.resize(most);
    }
    return pieces;
}

// The pieces of a fuzzer's bytes, as strings of their own.
inline std::vector<std::string> PieceCopies(const uint8_t* data, std::size_t size, std::size_t most,
                                            bool padded = false) {
    std::vector<std::string> copies;
    for (std::string_view piece :
         Pieces(std::string_view(reinterpret_cast<const char*>(data), size), most, padded)) {
        copies.emplace_back(piece);
    }
    return copies;
}

}  // namespace fuzzing
