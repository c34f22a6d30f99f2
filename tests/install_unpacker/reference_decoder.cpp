/*
 * Decodes a stream of 12-bit LZW codes, one per turn of a single loop, into bytes and a status.
 * Code 0 ends the stream, 1 to 256 stand for bytes 0 to 255, and higher codes name strings built
 * on the way. Start must precede Run. Since the Decoder holds all the state, Prefix can keep one
 * stopped after a leading part and DecodeRest can go on from a copy.
 */
#include "tests/install_unpacker/reference_decoder.h"

#include <array>
#include <memory>

namespace reference {

namespace {

struct Decoder {
    std::span<const uint8_t> input;
    size_t position = 0;
    uint32_t accumulator = 0;
    uint16_t bitCount = 0;
    uint64_t codesRead = 0;
    uint64_t codesBefore = 0;  // read from the input of an earlier run (a prefix)
    int freeSlot = 257;
    int previous = 0;

    std::array<int16_t, 4096> prefix{};
    std::array<int16_t, 4096> suffix{};
    std::array<int16_t, 4096> next{};
    // Zero or more: the next newer entry on the reuse list, whose ends are link[0] (oldest) and
    // next[0] (newest). Negative: minus the child count, and the entry is off the list.
    std::array<int16_t, 4096> link{};
    std::vector<uint8_t> out;
    std::array<uint64_t, 4096> visited{};  // the walk that last visited each entry
    uint64_t walk = 0;

    bool Truncated() const { return (codesRead - codesBefore + 1) * 12 > input.size() * 8; }

    int ReadCode() {
        while (bitCount <= 24) {
            // Ones fill the lookahead past the end; Truncated() stops Run before they reach a
            // returned code.
            const uint32_t b = position < input.size() ? input[position] : 0xFF;
            ++position;
            accumulator |= b << (24 - bitCount);
            bitCount = static_cast<uint16_t>(bitCount + 8);
        }
        const int code = static_cast<int>(accumulator >> 20);
        accumulator <<= 12;
        bitCount = static_cast<uint16_t>(bitCount - 12);
        ++codesRead;
        return code;
    }

    static bool Ok(int i) { return i >= 0 && i < 4096; }
    static int16_t W(int v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

    void Start() {
        for (int i = 1; i <= 256; ++i) {
            // Starting one below their child count, literals never climb back to 0 and so never
            // join the reuse list.
            link[i] = -1;
        }
        for (int i = 257; i <= 4094; ++i) {
            next[i] = W(i + 1);
        }
        next[4095] = -1;
    }

    lzw::DecodeStatus Run() {
        for (;;) {
            if (Truncated()) {
                return lzw::DecodeStatus::Truncated;
            }
            const int c = ReadCode();
            if (c == 0) {
                return lzw::DecodeStatus::Done;
            }
            // Step 3: the slot for the new entry.
            int n = 0;
            if (freeSlot != -1) {
                n = freeSlot;
                if (!Ok(n)) {
                    return lzw::DecodeStatus::Damaged;
                }
                freeSlot = next[n];
            } else {
                n = link[0];
                if (!Ok(n)) {
                    return lzw::DecodeStatus::Damaged;
                }
                const int t = link[n];
                if (!Ok(t)) {
                    return lzw::DecodeStatus::Damaged;
                }
                link[0] = W(t);
                next[t] = 0;
                const int p = prefix[n];
                // The recycled entry stops counting as a child of p. At 0, p has lost its last
                // child and joins the list at the newest end.
                link[p] = W(link[p] + 1);
                if (link[p] == 0) {
                    const int h = next[0];
                    if (!Ok(h)) {
                        return lzw::DecodeStatus::Damaged;
                    }
                    next[0] = W(p);
                    next[p] = W(h);
                    link[h] = W(p);
                }
            }
            // Step 4: down to the first byte, reversing the chain; a chain that comes back to an
            // entry already visited loops.
            ++walk;
            int x = c;
            int before = 0;
            while (x > 256) {
                if (visited[x] == walk) {
                    return lzw::DecodeStatus::Damaged;
                }
                visited[x] = walk;
                const int p = prefix[x];
                prefix[x] = W(before);
                before = x;
                x = p;
            }
            const int first = x;
            // Step 5.
            if (previous != 0 && first != 0) {
                suffix[previous] = W(first);
            }
            // Step 6.
            previous = n;
            // Step 7: out, restoring the chain.
            if (first != 0) {
                out.push_back(static_cast<uint8_t>(first - 1));
            }
            int below = first;
            int e = before;
            while (e != 0) {
                out.push_back(static_cast<uint8_t>(suffix[e] - 1));
                const int up = prefix[e];
                prefix[e] = W(below);
                below = e;
                e = up;
            }
            // Step 8.
            if (link[c] < 0) {
                link[c] = W(link[c] - 1);
            } else {
                const int a = next[c];
                const int b = link[c];
                if (!Ok(a) || !Ok(b)) {
                    return lzw::DecodeStatus::Damaged;
                }
                link[a] = W(b);
                next[b] = W(a);
                link[c] = -1;
            }
            // Step 9.
            const int h = next[0];
            if (!Ok(h)) {
                return lzw::DecodeStatus::Damaged;
            }
            next[0] = W(n);
            link[n] = 0;
            link[h] = W(n);
            next[n] = W(h);
            // Written last, so a code naming the slot recycled for it has already put out the old
            // string. The slot is then its own prefix, and walking it again gives Damaged.
            prefix[n] = W(c);
        }
    }
};

}  // namespace

Result Decode(std::span<const uint8_t> stream) {
    Decoder decoder;
    decoder.Start();
    decoder.input = stream;
    const lzw::DecodeStatus status = decoder.Run();
    return {status, std::move(decoder.out)};
}

struct Prefix::State {
    Decoder decoder;
    bool whole = false;  // the prefix ended after a whole code, at a byte boundary
};

Prefix::Prefix(std::span<const uint8_t> prefix) {
    auto state = std::make_shared<State>();
    Decoder& d = state->decoder;
    d.Start();
    d.input = prefix;
    // Truncated here means no end code and no damage. Six bytes are exactly 4 codes, so whole is
    // true; a seventh leaves 8 bits over and makes it false.
    state->whole = d.Run() == lzw::DecodeStatus::Truncated && d.codesRead % 2 == 0 &&
                   d.codesRead * 12 == prefix.size() * 8;
    d.input = {};
    state_ = std::move(state);
}

bool Prefix::usable() const {
    return state_->whole;
}

// Works on a copy, so the kept state serves repeated calls. The copy includes out, so the result
// begins with the prefix's own bytes.
Result Prefix::DecodeRest(std::span<const uint8_t> rest) const {
    auto d = std::make_unique<Decoder>(state_->decoder);
    d->input = rest;
    // Reading ahead has moved position past the prefix and put 0xFF padding in the accumulator, so
    // both start afresh for rest.
    d->position = 0;
    d->accumulator = 0;
    d->bitCount = 0;
    d->codesBefore = d->codesRead;
    const lzw::DecodeStatus status = d->Run();
    return {status, std::move(d->out)};
}

}  // namespace reference
