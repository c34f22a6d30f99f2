// The constants of the packed stream: 12-bit codes written most significant bit first, code 0
// ends the stream, codes 1 to 256 stand for the bytes 0 to 255, and the dictionary's entries
// take the slots 257 to 4095.
#pragma once

namespace install::format {

inline constexpr int kCodeBits = 12;
inline constexpr int kTableSize = 4096;  // entries of each table, indexed by code
inline constexpr int kEndCode = 0;
inline constexpr int kFirstLiteral = 1;  // code 1 stands for the byte 0
inline constexpr int kLastLiteral = 256;
inline constexpr int kFirstSlot = 257;  // first dictionary slot
inline constexpr int kLastSlot = 4095;
inline constexpr int kSlotCount = kLastSlot - kFirstSlot + 1;  // 3,839
// Longest string one code can stand for: a chain through every slot down to a literal.
inline constexpr int kMaxStringLength = kSlotCount + 1;  // 3,840

}  // namespace install::format
