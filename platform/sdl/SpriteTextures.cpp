#include "platform/sdl/SpriteTextures.h"

#include <SDL2/SDL.h>

#include "platform/Log.h"

namespace tiravel::sdl {
namespace {
// Frames a pixel picture may stay unseen before its texture goes.
constexpr std::uint64_t kPixelTextureFrames = 600;
}  // namespace

SpriteTextures::SpriteTextures(SDL_Renderer* renderer, const art::ArtLibrary& art)
    : renderer_(renderer), art_(art) {}

SpriteTextures::~SpriteTextures() {
    Clear();
}

SpriteTextures::Entry SpriteTextures::Upload(const PixelImage& image, int sliceBorder) const {
    if (image.width <= 0 || image.height <= 0) {
        return {};
    }
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                             image.width, image.height);
    if (texture == nullptr) {
        Log::Warn("Texture of {}x{} not created: {}", image.width, image.height, SDL_GetError());
        return {};
    }
    SDL_UpdateTexture(texture, nullptr, image.rgba.data(), image.width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return {texture, image.width, image.height, sliceBorder};
}

const SpriteTextures::Entry* SpriteTextures::Get(const Sprite& sprite) {
    if (sprite.pixels) {
        auto [found, added] = pixels_.try_emplace(sprite.pixels.get());
        if (added) {
            found->second.pixels = sprite.pixels;
            found->second.entry = Upload(*sprite.pixels, 0);
        }
        found->second.lastFrame = frame_;
        return found->second.entry.texture ? &found->second.entry : nullptr;
    }
    if (const auto found = named_.find(sprite.name); found != named_.end()) {
        return &found->second;
    }
    if (missing_.contains(sprite.name)) {
        return nullptr;
    }
    std::optional<art::Artwork> artwork = art_.Paint(sprite.name);
    if (!artwork) {
        Log::Warn("No picture named \"{}\": drawn as a plain rectangle", sprite.name);
        missing_.insert(sprite.name);
        return nullptr;
    }
    const Entry entry = Upload(artwork->image, artwork->sliceBorder);
    if (entry.texture == nullptr) {
        missing_.insert(sprite.name);
        return nullptr;
    }
    return &named_.emplace(sprite.name, entry).first->second;
}

void SpriteTextures::Preload(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        Get(Sprite{std::string(name), nullptr});
    }
}

void SpriteTextures::Clear() {
    for (auto& [name, entry] : named_) {
        SDL_DestroyTexture(entry.texture);
    }
    for (auto& [key, held] : pixels_) {
        if (held.entry.texture) {
            SDL_DestroyTexture(held.entry.texture);
        }
    }
    named_.clear();
    pixels_.clear();
    missing_.clear();
}

void SpriteTextures::EndFrame() {
    ++frame_;
    std::erase_if(pixels_, [this](auto& item) {
        const PixelEntry& held = item.second;
        if (frame_ - held.lastFrame < kPixelTextureFrames) {
            return false;
        }
        if (held.entry.texture) {
            SDL_DestroyTexture(held.entry.texture);
        }
        return true;
    });
}

}  // namespace tiravel::sdl
