// A plain decoder of the packed stream, written step by step after the format's description
// (tables as two arrays each, the prefix chain reversed in place and restored while the bytes
// go out). Slow and independent of the installer's decoder, against which it is compared.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "install/transfer/unpacker/lzw_decoder.h"

namespace reference {

struct Result {
    lzw::DecodeStatus status;  // Done, Truncated or Damaged
    std::vector<uint8_t> bytes;
};

// Decodes a whole stream. Stops with Truncated when a code would need bits past the end of the
// input, and with Damaged when a table index leaves the tables or a prefix chain loops.
Result Decode(std::span<const uint8_t> stream);

// The decoding of a stream's first whole codes, kept to decode many streams that start with them
// without decoding those codes again: DecodeRest(rest) gives what Decode(prefix + rest) gives.
// The prefix must hold an even number of codes and no end code (usable() says whether it does).
class Prefix {
  public:
    explicit Prefix(std::span<const uint8_t> prefix);
    bool usable() const;
    Result DecodeRest(std::span<const uint8_t> rest) const;

  private:
    struct State;
    std::shared_ptr<const State> state_;
};

}  // namespace reference
