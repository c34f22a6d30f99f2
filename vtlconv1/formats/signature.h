// The 6-byte signature at the head of every data file: "QX010" (format 1.0) or "QX011"
// (format 1.1) followed by a zero byte.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace vtlconv1 {

inline constexpr std::size_t kSignatureSize = 6;
using Signature = std::array<std::byte, kSignatureSize>;

inline constexpr Signature SIGNATURE_10 = {std::byte{'Q'}, std::byte{'X'}, std::byte{'0'},
                                           std::byte{'1'}, std::byte{'0'}, std::byte{0}};
inline constexpr Signature SIGNATURE_11 = {std::byte{'Q'}, std::byte{'X'}, std::byte{'0'},
                                           std::byte{'1'}, std::byte{'1'}, std::byte{0}};

// The head that the conversions of calendar.vtl, reports.pim, import.vtl and transfer.vtl
// write: "QX010" with a sixth byte of 1. A file in the 1.1 layout still waiting for its 1.1
// signature carries it, so that a later run
// recognises it (its head is not the 1.0 signature) while stamping turns it into SIGNATURE_11
// like any other file (stamping looks at the first five bytes only).
inline constexpr std::byte kConvertedLayoutMark{1};
inline constexpr Signature CONVERTED_LAYOUT_10 = {std::byte{'Q'}, std::byte{'X'},
                                                  std::byte{'0'}, std::byte{'1'},
                                                  std::byte{'0'}, kConvertedLayoutMark};

// The 6 bytes taken as a terminated string equal "QX010": bytes 0-4 are "QX010", byte 5 is 0.
bool IsSignature10(std::span<const std::byte> head);
// Bytes 0-4 are "QX010" (stamping's test).
bool HasVersion10(std::span<const std::byte> head);
// Bytes 0-4 are "QX011" (stamping's test).
bool HasVersion11(std::span<const std::byte> head);

}  // namespace vtlconv1
