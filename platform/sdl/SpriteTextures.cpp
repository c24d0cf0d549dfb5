/*
 * Gives sprites their textures and halved copies, made at first use. Get splits two ways: a sprite
 * with pixels is keyed by the picture's address and expires in EndFrame once unseen for long
 * enough, while a named one is painted by the art library and stays until Clear. An Entry does not
 * free its textures itself, so whatever leaves a map has to go through Release first. Pointers
 * from Get hold until then.
 */
#include "platform/sdl/SpriteTextures.h"

#include <SDL2/SDL.h>

#include "platform/Log.h"

namespace tiravel::sdl {
namespace {
// Frames a pixel picture may stay unseen before its texture goes.
constexpr std::uint64_t kPixelTextureFrames = 600;
// Smaller copies stop at this many pixels.
constexpr int kSmallestCopy = 16;
}  // namespace

SpriteTextures::SpriteTextures(SDL_Renderer* renderer, const art::ArtLibrary& art)
    : renderer_(renderer), art_(art), copies_(renderer) {}

SpriteTextures::~SpriteTextures() {
    Clear();
}

namespace {

// Half the size, each pixel the average of four, weighted by their opacity so edges do not darken.
PixelImage HalfSize(const PixelImage& image) {
    // An odd last row or column is dropped: a width of 25 becomes 12.
    PixelImage half{image.width / 2, image.height / 2, {}};
    half.rgba.resize(static_cast<std::size_t>(half.width) * half.height * 4);
    for (int y = 0; y < half.height; ++y) {
        for (int x = 0; x < half.width; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const std::size_t i =
                        (static_cast<std::size_t>(2 * y + dy) * image.width + (2 * x + dx)) * 4;
                    // One opaque pixel of value 200 among three clear black ones gives colour 200
                    // * 255 / 255 = 200 and alpha 255 / 4 = 63; a plain average would darken the
                    // colour to 50.
                    const int alpha = image.rgba[i + 3];
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += image.rgba[i + c] * alpha;
                    }
                    sum[3] += alpha;
                }
            }
            const std::size_t o = (static_cast<std::size_t>(y) * half.width + x) * 4;
            for (int c = 0; c < 3; ++c) {
                half.rgba[o + c] = static_cast<std::uint8_t>(sum[3] > 0 ? sum[c] / sum[3] : 0);
            }
            half.rgba[o + 3] = static_cast<std::uint8_t>(sum[3] / 4);
        }
    }
    return half;
}

}  // namespace

SDL_Texture* SpriteTextures::MakeTexture(const PixelImage& image) const {
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                             image.width, image.height);
    if (texture == nullptr) {
        Log::Warn("Texture of {}x{} not created: {}", image.width, image.height, SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(texture, nullptr, image.rgba.data(), image.width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

SpriteTextures::Entry SpriteTextures::Upload(const PixelImage& image, int sliceBorder) const {
    if (image.width <= 0 || image.height <= 0) {
        return {};
    }
    Entry entry{MakeTexture(image), image.width, image.height, sliceBorder, {}};
    if (entry.texture == nullptr || sliceBorder > 0) {
        return entry;  // stretching shapes are drawn in slices of the full-size picture
    }
    PixelImage level = HalfSize(image);
    // A 100 x 100 picture gets copies of 50 and 25; the next, 12, is below the limit.
    while (level.width >= kSmallestCopy && level.height >= kSmallestCopy) {
        if (SDL_Texture* copy = MakeTexture(level)) {
            entry.smaller.push_back(copy);
        }
        level = HalfSize(level);
    }
    return entry;
}

SDL_Texture* SpriteTextures::Entry::ForWidth(float pixelWidth) const {
    SDL_Texture* chosen = texture;
    float levelWidth = static_cast<float>(width);
    // Widths halve until one is too small: for a picture 100 wide drawn at 30, the copy of 50 is
    // taken and 25 ends the search. Drawn wider than 50, it uses the full-size texture.
    for (SDL_Texture* copy : smaller) {
        levelWidth /= 2;
        if (levelWidth < pixelWidth) {
            break;
        }
        chosen = copy;
    }
    return chosen;
}

void SpriteTextures::Release(Entry& entry) {
    if (entry.texture != nullptr) {
        // Forgotten before it is destroyed, since sized copies are keyed by the texture's address,
        // which a later texture may get again.
        copies_.Forget(entry.texture);
        SDL_DestroyTexture(entry.texture);
    }
    for (SDL_Texture* copy : entry.smaller) {
        copies_.Forget(copy);
        SDL_DestroyTexture(copy);
    }
    entry = {};
}

const SpriteTextures::Entry* SpriteTextures::Get(const Sprite& sprite) {
    if (sprite.pixels) {
        auto [found, added] = pixels_.try_emplace(sprite.pixels.get());
        if (added) {
            // Holding the shared pointer keeps the picture alive, so its address, the key, cannot
            // pass to another picture while the entry stands. A failed upload stays too, with a
            // null texture, and is not tried again while the sprite keeps being asked for.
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
        // Remembered so that later frames neither paint nor warn again for this name.
        missing_.insert(sprite.name);
        return nullptr;
    }
    const Entry entry = Upload(artwork->image, artwork->sliceBorder);
    if (entry.texture == nullptr) {
        missing_.insert(sprite.name);
        return nullptr;
    }
    // Map nodes do not move, so the returned address holds while other sprites are added.
    return &named_.emplace(sprite.name, entry).first->second;
}

void SpriteTextures::Preload(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        Get(Sprite{std::string(name), nullptr});
    }
}

void SpriteTextures::Clear() {
    for (auto& [name, entry] : named_) {
        Release(entry);
    }
    for (auto& [key, held] : pixels_) {
        Release(held.entry);
    }
    named_.clear();
    pixels_.clear();
    // Names that failed before get another try, as the changed art may know them.
    missing_.clear();
}

void SpriteTextures::EndFrame() {
    ++frame_;
    for (auto held = pixels_.begin(); held != pixels_.end();) {
        // The counter has already advanced here: a picture last shown in frame 0 goes at the 600th
        // EndFrame.
        if (frame_ - held->second.lastFrame < kPixelTextureFrames) {
            ++held;
            continue;
        }
        Release(held->second.entry);
        held = pixels_.erase(held);
    }
    copies_.EndFrame();
}

}  // namespace tiravel::sdl
