#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Sprite.h"
#include "platform/sdl/SizedCopies.h"
#include "platform/sdl/art/ArtLibrary.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace tiravel::sdl {

// The textures of the sprites the scene shows: the game's own pictures by name, painted on first use and
// kept, and pixel pictures (downloaded avatars), kept while they are shown.
class SpriteTextures {
  public:
    struct Entry {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        int sliceBorder = 0;
        // Copies at half, quarter... size, each made by averaging the one before, so a picture drawn much
        // smaller than it was painted stays smooth instead of flickering (what mipmaps do).
        std::vector<SDL_Texture*> smaller;

        // The copy to draw at `pixelWidth` pixels wide: the smallest one still at least that wide.
        SDL_Texture* ForWidth(float pixelWidth) const;
    };

    SpriteTextures(SDL_Renderer* renderer, const art::ArtLibrary& art);
    ~SpriteTextures();
    SpriteTextures(const SpriteTextures&) = delete;
    SpriteTextures& operator=(const SpriteTextures&) = delete;

    // Nothing for a name no painter knows (logged once per name).
    const Entry* Get(const Sprite& sprite);
    // Paints and uploads these names now, so the first frame that shows them does not wait.
    void Preload(std::initializer_list<std::string_view> names);
    // Forgets the painted pictures (the art changed, e.g. a new board).
    void Clear();
    // Ends a frame: pixel pictures not shown for a while are released.
    void EndFrame();
    // Copies of the pictures at the sizes they are drawn at; they go with their pictures.
    SizedCopies& copies() { return copies_; }

  private:
    struct PixelEntry {
        std::shared_ptr<const PixelImage> pixels;
        Entry entry;
        std::uint64_t lastFrame = 0;
    };

    Entry Upload(const PixelImage& image, int sliceBorder) const;
    SDL_Texture* MakeTexture(const PixelImage& image) const;
    void Release(Entry& entry);

    SDL_Renderer* renderer_;
    const art::ArtLibrary& art_;
    std::map<std::string, Entry, std::less<>> named_;
    std::set<std::string, std::less<>> missing_;
    std::map<const PixelImage*, PixelEntry> pixels_;
    std::uint64_t frame_ = 0;
    SizedCopies copies_;
};

}  // namespace tiravel::sdl
