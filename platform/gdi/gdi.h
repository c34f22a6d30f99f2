// The GDI services the programs use: the text extent in the dialog font and stock objects.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/user/user.h"

namespace win {

using HDC = uint16_t;
using HGDIOBJ = uint16_t;

// The dialog font has fixed metrics: every character is 8 pixels wide and 16 high.
inline constexpr int kCharWidth = 8;
inline constexpr int kCharHeight = 16;

HDC GetDC(HWND h);
int ReleaseDC(HWND h, HDC dc);
// Low word: width in pixels; high word: height.
uint32_t GetTextExtent(HDC dc, std::string_view text);

inline constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3,
                     BLACK_BRUSH = 4, NULL_BRUSH = 5;
HGDIOBJ GetStockObject(int object);

}  // namespace win
