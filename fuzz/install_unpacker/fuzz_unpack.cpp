// Decodes arbitrary bytes as a packed stream, whole and in pieces, and checks that the unpacker
// and the plain reference decoder agree: the same outcome (done, truncated, damaged) and, when
// done, the same bytes. The first byte chooses the piece sizes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "install/transfer/unpacker/lzw_decoder.h"
#include "tests/install_unpacker/reference_decoder.h"

namespace {

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t choice = data[0];
    const std::span<const uint8_t> stream(data + 1, size - 1);

    const reference::Result expected = reference::Decode(stream);

    std::vector<uint8_t> whole;
    const lzw::DecodeStatus status = lzw::DecodeAll(stream, whole);
    Check(status == expected.status);
    if (status == lzw::DecodeStatus::Done) {
        Check(whole == expected.bytes);
    }

    const size_t inPiece = 1 + (choice & 0x0F);
    const size_t outSize = lzw::LzwDecoder::kMinOutputSize + (choice >> 4) * 997;
    const uint32_t maxCodes = (choice & 0x80) != 0 ? 1 + (choice & 0x07) : UINT32_MAX;
    lzw::LzwDecoder decoder;
    std::vector<uint8_t> buffer(outSize);
    std::vector<uint8_t> pieces;
    size_t at = 0;
    for (;;) {
        const size_t piece = std::min(inPiece, stream.size() - at);
        const bool ends = at + piece == stream.size();
        const lzw::DecodeStep step =
            decoder.Decode(stream.subspan(at, piece), ends, buffer, maxCodes);
        Check(step.consumed <= piece && step.produced <= buffer.size() && step.codes <= maxCodes);
        at += step.consumed;
        pieces.insert(pieces.end(), buffer.begin(),
                      buffer.begin() + static_cast<ptrdiff_t>(step.produced));
        if (step.status == lzw::DecodeStatus::NeedInput ||
            step.status == lzw::DecodeStatus::OutputFull ||
            step.status == lzw::DecodeStatus::Paused) {
            Check(step.status != lzw::DecodeStatus::NeedInput || !ends);
            continue;
        }
        Check(step.status == expected.status);
        break;
    }
    if (expected.status == lzw::DecodeStatus::Done) {
        Check(pieces == expected.bytes);
    }
    return 0;
}
