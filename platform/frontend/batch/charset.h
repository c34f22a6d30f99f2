// The Windows character set of the programs' texts, as Unicode for what a run writes out.
#pragma once

#include <string>

namespace batch {

// The Unicode code point a Windows-1252 byte stands for (the five bytes it leaves undefined
// stand for the control characters of the same number).
unsigned CodePoint(unsigned char windows1252);
// Appends a code point below 0x10000 in UTF-8.
void AppendUtf8(std::string& out, unsigned code);

}  // namespace batch
