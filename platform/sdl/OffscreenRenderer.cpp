/*
 * Draws engine scenes into a memory surface through a software renderer and reads the pixels
 * straight back from it. The context exists only when both surface and renderer were created, so
 * ok() has to be true before Draw or context() is used.
 */
#include "platform/sdl/OffscreenRenderer.h"

#include <SDL2/SDL.h>

#include "platform/Log.h"

namespace tiravel::sdl {

OffscreenRenderer::OffscreenRenderer(int width, int height) : width_(width), height_(height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface_ != nullptr) {
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
    }
    if (renderer_ == nullptr) {
        Log::Error("Offscreen renderer not created: {}", SDL_GetError());
        return;
    }
    context_ = std::make_unique<RenderContext>(renderer_, surface_->format->format);
}

OffscreenRenderer::~OffscreenRenderer() {
    // The order matters: the context uses the renderer, and the renderer draws into the surface,
    // so each goes before what it depends on.
    context_.reset();
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (surface_ != nullptr) {
        SDL_FreeSurface(surface_);
    }
}

void OffscreenRenderer::Draw(const Engine& engine, double caretClock) {
    context_->Draw(engine, size(), caretClock);
}

// Coordinates are not checked; they must lie inside the picture. RGBA32 stores the bytes in the
// order red, green, blue, alpha on any machine.
Color OffscreenRenderer::PixelAt(int x, int y) const {
    const auto* row =
        static_cast<const std::uint8_t*>(surface_->pixels) + static_cast<std::ptrdiff_t>(y) * surface_->pitch;
    const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

PixelImage OffscreenRenderer::Capture() const {
    PixelImage picture{width_, height_, {}};
    picture.rgba.reserve(static_cast<std::size_t>(width_) * height_ * 4);
    for (int y = 0; y < height_; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(surface_->pixels) +
                          static_cast<std::ptrdiff_t>(y) * surface_->pitch;
        // Takes only the visible bytes of a row, leaving out padding.
        picture.rgba.insert(picture.rgba.end(), row, row + width_ * 4);
    }
    return picture;
}

}  // namespace tiravel::sdl
