/*
 * Puts a picture on the desktop through an SDL window, a renderer and a streaming texture held
 * together in one owner. The constructor makes the window and the renderer, then passes the
 * picture to the same routine that later updates use, so the texture is first made there. Titles
 * arrive as Windows-1252 and are turned into UTF-8 before SDL gets them.
 */
#include "platform/frontend/window/desktop/desktop_window.h"

#include <SDL.h>

#include <stdexcept>

#include "platform/frontend/batch/charset.h"

namespace window {

namespace {

std::string Utf8(const std::string& windows1252) {
    std::string out;
    for (char c : windows1252) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed.
        batch::AppendUtf8(out, batch::CodePoint(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

struct DesktopWindow::Parts {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // Goes in reverse order of making, since the texture belongs to the renderer and the renderer
    // to the window. A null pointer is a part not made, as when the constructor throws halfway.
    ~Parts() {
        if (texture != nullptr) {
            SDL_DestroyTexture(texture);
        }
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
    }
};

DesktopWindow::DesktopWindow(const std::string& title, int x, int y, const Image& picture,
                             int scale)
    : parts_(std::make_unique<Parts>()), scale_(scale < 1 ? 1 : scale) {
    width_ = std::max(1, picture.width()) * scale_;
    height_ = std::max(1, picture.height()) * scale_;
    parts_->window = SDL_CreateWindow(Utf8(title).c_str(), x, y, width_, height_, SDL_WINDOW_SHOWN);
    if (parts_->window == nullptr) {
        throw std::runtime_error(std::string("a window cannot be opened: ") + SDL_GetError());
    }
    parts_->renderer = SDL_CreateRenderer(parts_->window, -1, SDL_RENDERER_SOFTWARE);
    if (parts_->renderer == nullptr) {
        throw std::runtime_error(std::string("a window cannot be drawn: ") + SDL_GetError());
    }
    Show(picture);
}

DesktopWindow::~DesktopWindow() = default;

void DesktopWindow::Show(const Image& picture) {
    Image shown =
        picture.width() > 0 && picture.height() > 0 ? picture.Scaled(scale_) : Image(1, 1);
    // A missing texture forces this branch on the first call, and again after a failed creation,
    // even when the size is unchanged.
    if (shown.width() != width_ || shown.height() != height_ || parts_->texture == nullptr) {
        if (parts_->texture != nullptr) {
            SDL_DestroyTexture(parts_->texture);
            parts_->texture = nullptr;
        }
        width_ = shown.width();
        height_ = shown.height();
        SDL_SetWindowSize(parts_->window, width_, height_);
        parts_->texture = SDL_CreateTexture(parts_->renderer, SDL_PIXELFORMAT_RGB24,
                                            SDL_TEXTUREACCESS_STREAMING, width_, height_);
        if (parts_->texture == nullptr) {
            throw std::runtime_error(std::string("a window cannot be drawn: ") + SDL_GetError());
        }
    }
    // Rows are packed at three bytes a pixel, so a width of 200 gives a pitch of 600.
    SDL_UpdateTexture(parts_->texture, nullptr, shown.bytes().data(), shown.width() * 3);
    SDL_RenderClear(parts_->renderer);
    SDL_RenderCopy(parts_->renderer, parts_->texture, nullptr, nullptr);
    SDL_RenderPresent(parts_->renderer);
}

void DesktopWindow::SetTitle(const std::string& title) {
    SDL_SetWindowTitle(parts_->window, Utf8(title).c_str());
}

void DesktopWindow::Raise() {
    SDL_RaiseWindow(parts_->window);
    SDL_SetWindowInputFocus(parts_->window);
}

uint32_t DesktopWindow::id() const {
    return SDL_GetWindowID(parts_->window);
}

}  // namespace window
