/*
 * Turns the signed results of dos reads and writes into byte counts, so a failure reaches callers
 * as a short count.
 */
#include "vtlimage/bitmap/block_io.h"

namespace vtlimage {

uint64_t ReadBlock(dos::Handle file, std::span<std::byte> block) {
    if (block.empty()) {
        return 0;
    }
    const int64_t got = dos::Read(file, block);
    // Cast unguarded, -1 would become 2^64 - 1 and slip past a check such as got < stagedSize.
    return got > 0 ? static_cast<uint64_t>(got) : 0;
}

uint64_t WriteBlock(dos::Handle file, std::span<const std::byte> block) {
    if (block.empty()) {
        return 0;
    }
    const int64_t put = dos::Write(file, block);
    return put > 0 ? static_cast<uint64_t>(put) : 0;
}

}  // namespace vtlimage
