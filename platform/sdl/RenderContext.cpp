/*
 * Joins fonts, art, sprites, labels and the scene renderer around one SDL renderer, and moves
 * finished frames out as pictures and PNG files. Draw passes the engine to the scene with a
 * viewport fitted to the output.
 */
#include "platform/sdl/RenderContext.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "platform/Log.h"

namespace tiravel::sdl {

// Members are initialised in the order the class declares them, not in this list's order, so keep
// each declared after those it takes.
RenderContext::RenderContext(SDL_Renderer* renderer, std::uint32_t outputFormat)
    : renderer_(renderer),
      art_(fonts_),
      sprites_(renderer, art_),
      labels_(renderer, fonts_),
      scene_(renderer, sprites_, labels_, outputFormat) {}

void RenderContext::Draw(const Engine& engine, Vec2 pixels, double caretClock) {
    scene_.Render(engine, Viewport::Fit(pixels), caretClock);
}

PixelImage RenderContext::ReadPixels(Vec2 pixels) const {
    PixelImage picture;
    picture.width = static_cast<int>(pixels.x);
    picture.height = static_cast<int>(pixels.y);
    picture.rgba.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
    // SDL leaves the back buffer undefined after presenting, so read the frame before
    // SDL_RenderPresent.
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, picture.rgba.data(),
                             picture.width * 4) != 0) {
        Log::Warn("Reading the frame failed: {}", SDL_GetError());
        return {};
    }
    return picture;
}

bool SavePng(const PixelImage& picture, const std::filesystem::path& file) {
    if (picture.width <= 0 || picture.height <= 0) {
        return false;
    }
    std::error_code error;
    if (file.has_parent_path()) {
        // With an error code this does not throw; a folder that could not be made shows up as a
        // failed save below.
        std::filesystem::create_directories(file.parent_path(), error);
    }
    // The surface borrows the picture's pixels without copying, so the picture must outlive it.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(picture.rgba.data()), picture.width,
                                           picture.height, 32, picture.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        return false;
    }
    const bool saved = IMG_SavePNG(surface, file.c_str()) == 0;
    SDL_FreeSurface(surface);
    if (!saved) {
        Log::Warn("Screenshot {} not saved: {}", file.string(), IMG_GetError());
    }
    return saved;
}

}  // namespace tiravel::sdl
