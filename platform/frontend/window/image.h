// An RGB picture in memory: what the window front end draws into, without a screen.
#pragma once

#include <cstdint>
#include <vector>

namespace window {

// The longest side of a scaled picture (pixels).
inline constexpr int kMaxScaledSide = 16384;

struct Colour {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom excluded
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    Rect Inset(int dx, int dy) const { return {left + dx, top + dy, right - dx, bottom - dy}; }
    Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

Rect Intersect(const Rect& a, const Rect& b);

// Pixels row by row, 3 bytes (R, G, B) each. Drawing outside the picture, or outside the clip
// rectangle, does nothing.
class Image {
  public:
    Image() = default;
    Image(int width, int height, Colour fill = {});

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t>& bytes() { return bytes_; }

    Colour At(int x, int y) const;
    void Set(int x, int y, Colour c);
    void Fill(const Rect& r, Colour c);
    void HLine(int x0, int x1, int y, Colour c);  // x1 excluded
    void VLine(int x, int y0, int y1, Colour c);  // y1 excluded
    // A one-pixel outline just inside r.
    void Outline(const Rect& r, Colour c);
    // Copies src with its top-left corner at (x, y).
    void Blit(const Image& src, int x, int y);

    // Where drawing may go (the whole picture by default).
    void SetClip(const Rect& clip);
    void ResetClip();
    const Rect& clip() const { return clip_; }

    Image Crop(const Rect& r) const;
    // Each pixel made a square of factor by factor pixels (factor below 1 is taken as 1), the
    // factor lowered as far as needed to keep each side within kMaxScaledSide.
    Image Scaled(int factor) const;

  private:
    int width_ = 0, height_ = 0;
    Rect clip_;
    std::vector<uint8_t> bytes_;
};

}  // namespace window
