// The font the window front end draws its texts in: a proportional bitmap font of the free
// X11 fonts, read once through FreeType into one glyph for each byte of Windows-1252.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend/window/image.h"

namespace window {

// Where the font is looked for unless VT_WINDOW_FONT names another file.
inline constexpr std::string_view kDefaultFontPath =
    "/usr/share/fonts/X11/75dpi/helvB12-ISO8859-1.pcf.gz";

class Font {
  public:
    struct Glyph {
        int left = 0, top = 0;  // bitmap offset from the pen: right, and up from the baseline
        int width = 0, height = 0;
        int advance = 0;
        std::vector<uint8_t> bits;  // width * height, 1 where ink
    };

    // Reads a font file; nullopt with error set when it cannot be read.
    static std::optional<Font> Load(const std::string& path, std::string& error);
    // The font of kDefaultFontPath (or VT_WINDOW_FONT).
    static std::optional<Font> LoadDefault(std::string& error);

    int ascent() const { return ascent_; }
    int height() const { return height_; }  // ascent and descent: one line
    // The average width of the letters A-Z and a-z, rounded: the horizontal base unit.
    int averageWidth() const { return averageWidth_; }

    const Glyph& GlyphOf(char c) const { return glyphs_[static_cast<uint8_t>(c)]; }
    int Width(std::string_view text) const;
    // Draws text with the top of its line at y; returns the pen's x after it.
    int Draw(Image& image, int x, int y, std::string_view text, Colour c) const;

  private:
    int ascent_ = 0, height_ = 0, averageWidth_ = 0;
    std::array<Glyph, 256> glyphs_;
};

}  // namespace window
