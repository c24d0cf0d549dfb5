#pragma once

#include "platform/sdl/RenderContext.h"

struct SDL_Surface;

namespace tiravel::sdl {

// Draws scenes into a picture in memory with SDL's software renderer: no window and no display needed.
// The benchmark and the drawing tests use it.
class OffscreenRenderer {
  public:
    OffscreenRenderer(int width, int height);
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    bool ok() const { return context_ != nullptr; }
    void Draw(const Engine& engine, double caretClock = 0);
    Color PixelAt(int x, int y) const;
    PixelImage Capture() const;
    Viewport viewport() const { return Viewport::Fit(size()); }
    Vec2 size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    RenderContext& context() { return *context_; }

  private:
    int width_;
    int height_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<RenderContext> context_;
};

}  // namespace tiravel::sdl
