#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/Sprite.h"
#include "platform/sdl/FontLibrary.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/SpriteTextures.h"
#include "platform/sdl/TextTextures.h"
#include "platform/sdl/art/ArtLibrary.h"

struct SDL_Renderer;

namespace tiravel {
class Engine;
}

namespace tiravel::sdl {

// Everything that draws a scene on one SDL renderer: the fonts, the art, the textures made from them and
// the scene renderer. The window and the offscreen target each own one.
class RenderContext {
  public:
    // `outputFormat`: the pixel format of what the renderer draws into (an SDL_PixelFormatEnum).
    RenderContext(SDL_Renderer* renderer, std::uint32_t outputFormat);

    // Draws the engine's scene for an output of `pixels` (width, height); nothing is presented.
    void Draw(const Engine& engine, Vec2 pixels, double caretClock);
    // The pixels the renderer holds now (after Draw, before presenting).
    PixelImage ReadPixels(Vec2 pixels) const;

    art::ArtLibrary& art() { return art_; }
    SpriteTextures& sprites() { return sprites_; }
    SceneRenderer& scene() { return scene_; }
    SDL_Renderer* renderer() const { return renderer_; }

  private:
    SDL_Renderer* renderer_;
    FontLibrary fonts_;
    art::ArtLibrary art_;
    SpriteTextures sprites_;
    TextTextures labels_;
    SceneRenderer scene_;
};

// Writes a picture as a PNG file, creating its folder; false (and a log line) when it could not.
bool SavePng(const PixelImage& picture, const std::filesystem::path& file);

}  // namespace tiravel::sdl
