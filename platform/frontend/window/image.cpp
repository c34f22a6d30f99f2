/*
 * Holds a picture as packed rows of three bytes a pixel, red first, and draws into it within a
 * clip rectangle. Rectangles leave out their right and bottom edges. Writes are bounded by the
 * clip alone, which the constructor, SetClip and ResetClip keep inside the picture; reads are
 * bounded by the picture and ignore the clip.
 */
#include "platform/frontend/window/image.h"

#include <algorithm>
#include <cstddef>

namespace window {

Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet, such as columns 0 to 10 and 20 to 30, would give left 20 and
    // right 10; a default one is returned instead.
    if (r.empty()) {
        return {};
    }
    return r;
}

Image::Image(int width, int height, Colour fill)
    : width_(std::max(0, width)), height_(std::max(0, height)), clip_{0, 0, width_, height_} {
    // Widened before multiplying, so the byte count is not computed in int.
    bytes_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3);
    Fill(clip_, fill);
}

Colour Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return {};
    }
    std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                      static_cast<std::size_t>(x)) *
                     3;
    return {bytes_[at], bytes_[at + 1], bytes_[at + 2]};
}

void Image::Set(int x, int y, Colour c) {
    if (x < clip_.left || y < clip_.top || x >= clip_.right || y >= clip_.bottom) {
        return;
    }
    std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                      static_cast<std::size_t>(x)) *
                     3;
    bytes_[at] = c.r;
    bytes_[at + 1] = c.g;
    bytes_[at + 2] = c.b;
}

void Image::Fill(const Rect& r, Colour c) {
    Rect f = Intersect(r, clip_);
    for (int y = f.top; y < f.bottom; ++y) {
        std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                          static_cast<std::size_t>(f.left)) *
                         3;
        for (int x = f.left; x < f.right; ++x, at += 3) {
            bytes_[at] = c.r;
            bytes_[at + 1] = c.g;
            bytes_[at + 2] = c.b;
        }
    }
}

void Image::HLine(int x0, int x1, int y, Colour c) {
    Fill({x0, y, x1, y + 1}, c);
}

void Image::VLine(int x, int y0, int y1, Colour c) {
    Fill({x, y0, x + 1, y1}, c);
}

void Image::Outline(const Rect& r, Colour c) {
    if (r.empty()) {
        return;
    }
    // The lines lie inside r: for columns 0 to 10 the right one is drawn at 9.
    HLine(r.left, r.right, r.top, c);
    HLine(r.left, r.right, r.bottom - 1, c);
    VLine(r.left, r.top, r.bottom, c);
    VLine(r.right - 1, r.top, r.bottom, c);
}

void Image::Blit(const Image& src, int x, int y) {
    for (int sy = 0; sy < src.height(); ++sy) {
        for (int sx = 0; sx < src.width(); ++sx) {
            Set(x + sx, y + sy, src.At(sx, sy));
        }
    }
}

void Image::SetClip(const Rect& clip) {
    // Replaces the earlier clip rather than narrowing it. The cut to the picture is what lets Set
    // index the bytes without a bounds check of its own.
    clip_ = Intersect(clip, Rect{0, 0, width_, height_});
}

void Image::ResetClip() {
    clip_ = Rect{0, 0, width_, height_};
}

Image Image::Crop(const Rect& r) const {
    // A rectangle reaching past the picture is cut, so the result can be smaller than r.
    Rect c = Intersect(r, Rect{0, 0, width_, height_});
    Image out(c.width(), c.height());
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            out.Set(x, y, At(c.left + x, c.top + y));
        }
    }
    return out;
}

Image Image::Scaled(int factor) const {
    int side = std::max({width_, height_, 1});
    // Lowers a factor that would take the longer side past kMaxScaledSide, but not below 1: were
    // that limit 1000, a side of 300 would allow at most 3.
    factor = std::clamp(factor, 1, std::max(1, kMaxScaledSide / side));
    if (factor == 1) {
        return *this;
    }
    Image out(width_ * factor, height_ * factor);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            // With factor 3, pixel (7, 4) comes from (2, 1).
            out.Set(x, y, At(x / factor, y / factor));
        }
    }
    return out;
}

}  // namespace window
