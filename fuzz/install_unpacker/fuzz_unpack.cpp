// Decodes arbitrary bytes as a packed stream, whole and in pieces, and checks that the unpacker
// and the plain reference decoder agree: the same outcome (done, truncated, damaged) and, when
// done, the same bytes. The first byte chooses the piece sizes, and whether the bytes follow a
// well-formed start that fills the dictionary, so that they are decoded with the table full.
// The start is decoded once by the reference and once in pieces for each output size, and each
// input's own bytes go on from there (whole, the unpacker decodes the start every time).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "install/transfer/unpacker/lzw_decoder.h"
#include "tests/install_unpacker/reference_decoder.h"
#include "tools/instpack/lzw_encoder.h"

namespace {

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// The codes of a packed text before its end code, an even number of them, so that they end on
// a byte boundary: some 17,000 codes, enough to fill the dictionary and reuse slots many times.
const std::vector<uint8_t>& FullTableStart() {
    static const std::vector<uint8_t> start = [] {
        static const char* const kWords[] = {"unpack ", "the ", "slot ",  "reuse ", "list ",
                                             "\r\n",    "0000", "entry ", "prefix "};
        std::vector<uint8_t> text;
        uint32_t seed = 1;
        while (text.size() < 60000) {
            seed = seed * 1103515245 + 12345;
            const char* word = kWords[(seed >> 16) % std::size(kWords)];
            text.insert(text.end(), word, word + std::char_traits<char>::length(word));
            if ((seed >> 8) % 5 == 0) {
                text.push_back(static_cast<uint8_t>(seed >> 24));
            }
        }
        const std::vector<uint8_t> packed = instpack::PackStream(text);
        std::vector<int> codes;
        for (size_t bit = 0; bit + 12 <= packed.size() * 8; bit += 12) {
            const size_t at = bit / 8;
            const int pair = (packed[at] << 8) | (at + 1 < packed.size() ? packed[at + 1] : 0);
            const int code = (bit % 8 == 0) ? pair >> 4 : pair & 0xFFF;
            if (code == 0) {
                break;
            }
            codes.push_back(code);
        }
        codes.resize(codes.size() & ~size_t{1});
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < codes.size(); i += 2) {
            bytes.push_back(static_cast<uint8_t>(codes[i] >> 4));
            bytes.push_back(static_cast<uint8_t>(((codes[i] & 0x0F) << 4) | (codes[i + 1] >> 8)));
            bytes.push_back(static_cast<uint8_t>(codes[i + 1]));
        }
        return bytes;
    }();
    return start;
}

// The decoding in pieces of the well-formed start alone (given in one piece, more input to
// follow), for an output buffer of that size: what every input after the start continues from.
struct AfterStart {
    lzw::LzwDecoder decoder;
    std::vector<uint8_t> buffer;
    size_t held = 0;
    std::vector<uint8_t> pieces;
};

const AfterStart& DecodedStart(size_t outSize) {
    static std::map<size_t, AfterStart> decoded;
    if (auto found = decoded.find(outSize); found != decoded.end()) {
        return found->second;
    }
    AfterStart& s = decoded[outSize];
    s.buffer.resize(outSize);
    const std::vector<uint8_t>& start = FullTableStart();
    size_t at = 0;
    for (;;) {
        const lzw::DecodeStep step = s.decoder.DecodeAfter(std::span(start).subspan(at), false,
                                                           s.buffer, s.held, UINT32_MAX);
        at += step.consumed;
        s.held += step.produced;
        if (step.status == lzw::DecodeStatus::OutputFull) {
            s.pieces.insert(s.pieces.end(), s.buffer.begin(),
                            s.buffer.begin() + static_cast<ptrdiff_t>(s.held));
            s.held = 0;
            continue;
        }
        Check(step.status == lzw::DecodeStatus::NeedInput && at == start.size());
        return s;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t choice = data[0];
    const std::span<const uint8_t> rest(data + 1, size - 1);
    std::span<const uint8_t> stream = rest;
    std::vector<uint8_t> joined;
    size_t start = 0;  // the bytes of the well-formed start, given to the unpacker in one piece
    // The reference decodes the start once, and each input's own bytes after it.
    static const reference::Prefix fullTable(FullTableStart());
    Check(fullTable.usable());
    if ((choice & 0x40) != 0) {
        joined = FullTableStart();
        start = joined.size();
        joined.insert(joined.end(), stream.begin(), stream.end());
        stream = joined;
    }

    const reference::Result expected =
        start != 0 ? fullTable.DecodeRest(rest) : reference::Decode(stream);

    std::vector<uint8_t> whole;
    const lzw::DecodeStatus status = lzw::DecodeAll(stream, whole);
    Check(status == expected.status);
    if (status == lzw::DecodeStatus::Done) {
        Check(whole == expected.bytes);
    }

    const size_t inPiece = 1 + (choice & 0x0F);
    const size_t outSize = lzw::LzwDecoder::kMinOutputSize + (choice >> 4) * 997;
    const uint32_t maxCodes = (choice & 0x80) != 0 ? 1 + (choice & 0x07) : UINT32_MAX;
    // In pieces, the output gathered in one buffer until it is full, as the installer does.
    // After the start, the decoding goes on from the start's own, decoded once.
    lzw::LzwDecoder decoder;
    std::vector<uint8_t> buffer(outSize);
    std::vector<uint8_t> pieces;
    size_t held = 0;
    size_t at = 0;
    if (start != 0 && !rest.empty()) {
        const AfterStart& after = DecodedStart(outSize);
        decoder = after.decoder;
        buffer = after.buffer;
        held = after.held;
        pieces = after.pieces;
        at = start;
    }
    for (;;) {
        const size_t piece = std::min(at < start ? start - at : inPiece, stream.size() - at);
        const bool ends = at + piece == stream.size();
        const lzw::DecodeStep step =
            decoder.DecodeAfter(stream.subspan(at, piece), ends, buffer, held, maxCodes);
        Check(step.consumed <= piece && held + step.produced <= buffer.size() &&
              step.codes <= maxCodes);
        at += step.consumed;
        held += step.produced;
        if (step.status == lzw::DecodeStatus::NeedInput ||
            step.status == lzw::DecodeStatus::Paused) {
            Check(step.status != lzw::DecodeStatus::NeedInput || !ends);
            continue;
        }
        pieces.insert(pieces.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(held));
        held = 0;
        if (step.status == lzw::DecodeStatus::OutputFull) {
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
