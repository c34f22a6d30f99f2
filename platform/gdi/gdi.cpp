// The GDI services: display contexts, the text extent in the fixed dialog font, stock objects.
#include "platform/gdi/gdi.h"

namespace win {

namespace {
// Every window shares one display context; the screen has its own.
constexpr HDC kWindowDc = 0x0DC1;
constexpr HDC kScreenDc = 0x0DC0;
constexpr HGDIOBJ kFirstStockObject = 0x0100;
}  // namespace

HDC GetDC(HWND h) {
    if (h == 0) {
        return kScreenDc;
    }
    return IsWindow(h) ? kWindowDc : 0;
}

int ReleaseDC(HWND, HDC dc) {
    return dc == kWindowDc || dc == kScreenDc ? 1 : 0;
}

uint32_t GetTextExtent(HDC dc, std::string_view text) {
    if (dc == 0) {
        return 0;
    }
    uint32_t width = static_cast<uint32_t>(text.size()) * kCharWidth;
    if (width > 0xFFFF) {
        width = 0xFFFF;
    }
    return width | (static_cast<uint32_t>(kCharHeight) << 16);
}

HGDIOBJ GetStockObject(int object) {
    if (object < WHITE_BRUSH || object > NULL_BRUSH) {
        return 0;
    }
    return static_cast<HGDIOBJ>(kFirstStockObject + object);
}

}  // namespace win
