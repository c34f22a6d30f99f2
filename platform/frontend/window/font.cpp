/*
 * Turns a font file into a table of one-bit glyphs indexed by Windows-1252 byte, then measures and
 * draws text from that table alone. Loading picks a size, takes the line metrics, copies each
 * glyph's bitmap and averages the letter widths; FreeType is released on return. Measuring and
 * drawing step by the same advances, so they agree on a text's width.
 */
#include "platform/frontend/window/font.h"

#include "platform/frontend/batch/charset.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <memory>

namespace window {

namespace {

struct LibraryDone {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FaceDone {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};

}  // namespace

std::optional<Font> Font::Load(const std::string& path, std::string& error) {
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0) {
        error = "the font library cannot be started";
        return std::nullopt;
    }
    // Declared before the face so that it is destroyed after it; FT_Done_FreeType also frees the
    // library's faces, which would leave the face's deleter a dangling handle.
    std::unique_ptr<FT_LibraryRec_, LibraryDone> library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), path.c_str(), 0, &rawFace) != 0) {
        error = "the font " + path + " cannot be read";
        return std::nullopt;
    }
    std::unique_ptr<FT_FaceRec_, FaceDone> face(rawFace);
    // A font with fixed sizes is used at its first one; any other is set to 14 pixels.
    if (face->num_fixed_sizes > 0) {
        FT_Select_Size(face.get(), 0);
    } else if (FT_Set_Pixel_Sizes(face.get(), 0, 14) != 0) {
        error = "the font " + path + " has no size to draw in";
        return std::nullopt;
    }
    Font font;
    font.ascent_ = static_cast<int>(face->size->metrics.ascender >> 6);
    // Metrics are in 64ths of a pixel and the descender is negative below the baseline: 704 and
    // -192 give 11 - (-3) = 14.
    font.height_ = font.ascent_ - static_cast<int>(face->size->metrics.descender >> 6);
    for (int byte = 0; byte < 256; ++byte) {
        Glyph& g = font.glyphs_[static_cast<std::size_t>(byte)];
        uint32_t code = batch::CodePoint(static_cast<unsigned char>(byte));
        if (code < 0x20 || code == 0x7F ||
            FT_Load_Char(face.get(), code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
            continue;
        }
        FT_GlyphSlot slot = face->glyph;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(slot->bitmap.width);
        g.height = static_cast<int>(slot->bitmap.rows);
        g.advance = static_cast<int>(slot->advance.x >> 6);
        g.bits.assign(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height), 0);
        bool mono = slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
        for (int y = 0; y < g.height; ++y) {
            const unsigned char* row = slot->bitmap.buffer + y * slot->bitmap.pitch;
            for (int x = 0; x < g.width; ++x) {
                // One-bit rows hold eight pixels a byte with the leftmost in the high bit: x = 10
                // tests 0x20 of byte 1.
                bool ink = mono ? (row[x / 8] & (0x80 >> (x % 8))) != 0 : row[x] >= 128;
                g.bits[static_cast<std::size_t>(y * g.width + x)] = ink ? 1 : 0;
            }
        }
    }
    // A byte the font has no glyph for takes the width of a blank.
    const Glyph& blank = font.glyphs_[' '];
    int total = 0;
    for (char c = 'A'; c <= 'Z'; ++c) {
        total += font.GlyphOf(c).advance + font.GlyphOf(static_cast<char>(c - 'A' + 'a')).advance;
    }
    // Adding half of 52 rounds to the nearest: a total of 390 gives 8, 389 gives 7. Zero advances
    // are filled in only afterwards, so a font whose letters all failed to load averages 0 and is
    // refused below.
    font.averageWidth_ = (total + 26) / 52;
    for (Glyph& g : font.glyphs_) {
        if (g.advance == 0) {
            g.advance = blank.advance;
        }
    }
    if (font.height_ <= 0 || font.averageWidth_ <= 0) {
        error = "the font " + path + " has no letters";
        return std::nullopt;
    }
    return font;
}

std::optional<Font> Font::LoadDefault(std::string& error) {
    const char* chosen = std::getenv("VT_WINDOW_FONT");
    // A variable that is set but empty counts as unset.
    return Load(
        chosen != nullptr && *chosen != '\0' ? std::string(chosen) : std::string(kDefaultFontPath),
        error);
}

int Font::Width(std::string_view text) const {
    int width = 0;
    for (char c : text) {
        width += GlyphOf(c).advance;
    }
    return width;
}

int Font::Draw(Image& image, int x, int y, std::string_view text, Colour c) const {
    int baseline = y + ascent_;
    for (char ch : text) {
        const Glyph& g = GlyphOf(ch);
        for (int gy = 0; gy < g.height; ++gy) {
            for (int gx = 0; gx < g.width; ++gx) {
                // Only ink is set, so the background stays. With y = 10 and an ascent of 11, a
                // glyph whose top is 9 starts at row 12.
                if (g.bits[static_cast<std::size_t>(gy * g.width + gx)] != 0) {
                    image.Set(x + g.left + gx, baseline - g.top + gy, c);
                }
            }
        }
        x += g.advance;
    }
    return x;
}

}  // namespace window
