/*
 * Keeps textures keyed by source, style and size. Get has Make paint one once the same key is
 * asked for in a later frame. EndFrame advances the counter this rests on, so it has to run once
 * per frame. Forget must run before a source is destroyed, because keys hold its bare address.
 */
#include "platform/sdl/SizedCopies.h"

#include <SDL2/SDL.h>

namespace tiravel::sdl {

SizedCopies::~SizedCopies() {
    for (auto& [key, copy] : copies_) {
        if (copy.texture != nullptr) {
            SDL_DestroyTexture(copy.texture);
        }
    }
}

SDL_Texture* SizedCopies::Get(SDL_Texture* source, int style, int width, int height, const Paint& paint) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    auto [found, added] = copies_.try_emplace(Key{source, style, width, height});
    Copy& copy = found->second;
    // A new entry has lastFrame 0, below any frame number, hence the test of `added`. Asked twice
    // in frame 10, both calls return null; asked in frame 11, the copy is made.
    const bool askedBefore = !added && copy.lastFrame < frame_;
    copy.lastFrame = frame_;
    if (copy.texture == nullptr && askedBefore) {
        copy.texture = Make(width, height, paint);
    }
    return copy.texture;
}

// Drawn with the renderer itself, so the copy is scaled exactly as a direct draw would be.
SDL_Texture* SizedCopies::Make(int width, int height, const Paint& paint) const {
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width, height);
    if (texture == nullptr) {
        return nullptr;
    }
    // Target and clip are read before the switch and put back afterwards, so the caller's drawing
    // goes on where it was.
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    SDL_Rect clip{};
    const bool clipped = SDL_RenderIsClipEnabled(renderer_) == SDL_TRUE;
    SDL_RenderGetClipRect(renderer_, &clip);
    SDL_SetRenderTarget(renderer_, texture);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    paint();
    SDL_SetRenderTarget(renderer_, previous);
    SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

void SizedCopies::Forget(SDL_Texture* source) {
    // Keys sort by source first, so its copies lie side by side from here; a negative style would
    // sort before this key and be missed.
    const auto first = copies_.lower_bound(Key{source, 0, 0, 0});
    auto last = first;
    while (last != copies_.end() && std::get<0>(last->first) == source) {
        if (last->second.texture != nullptr) {
            SDL_DestroyTexture(last->second.texture);
        }
        ++last;
    }
    copies_.erase(first, last);
}

void SizedCopies::EndFrame() {
    for (auto held = copies_.begin(); held != copies_.end();) {
        // With a limit of 120, a copy last asked for in frame 1 goes at the end of frame 121.
        if (frame_ - held->second.lastFrame < kKeptFrames) {
            ++held;
            continue;
        }
        if (held->second.texture != nullptr) {
            SDL_DestroyTexture(held->second.texture);
        }
        held = copies_.erase(held);
    }
    ++frame_;
}

}  // namespace tiravel::sdl
