#include "vtlimage/bitmap/block_io.h"

#include <algorithm>

namespace vtlimage {

uint64_t ReadBlock(dos::Handle file, std::span<std::byte> block) {
    uint64_t moved = 0;
    while (moved < block.size()) {
        const std::size_t piece = std::min<std::size_t>(kReadPiece, block.size() - moved);
        const int64_t got = dos::Read(file, block.subspan(moved, piece));
        if (got <= 0) {
            break;
        }
        moved += static_cast<uint64_t>(got);
        if (static_cast<std::size_t>(got) < piece) {
            break;
        }
    }
    return moved;
}

uint64_t WriteBlock(dos::Handle file, std::span<const std::byte> block) {
    uint64_t moved = 0;
    while (moved < block.size()) {
        const std::size_t piece = std::min<std::size_t>(kWritePiece, block.size() - moved);
        const int64_t put = dos::Write(file, block.subspan(moved, piece));
        if (put <= 0) {
            break;
        }
        moved += static_cast<uint64_t>(put);
        if (static_cast<std::size_t>(put) < piece) {
            break;
        }
    }
    return moved;
}

}  // namespace vtlimage
