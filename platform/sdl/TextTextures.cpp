/*
 * Turns text requests into white textures and keeps them in a map keyed by the whole request, so a
 * label shown again costs a lookup. Get renders on a miss and stamps the entry with the current
 * frame; EndFrame advances that counter and destroys entries left unused. A pointer from Get stays
 * good until EndFrame removes its entry or the whole object is destroyed.
 */
#include "platform/sdl/TextTextures.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

namespace tiravel::sdl {
namespace {

constexpr std::uint64_t kLabelFrames = 120;
constexpr int kSmallestPixelSize = 6;

int WrapAlignment(TextAlignment alignment) {
    switch (alignment) {
        case TextAlignment::Left:
            return TTF_WRAPPED_ALIGN_LEFT;
        case TextAlignment::Right:
            return TTF_WRAPPED_ALIGN_RIGHT;
        case TextAlignment::Center:
            break;
    }
    return TTF_WRAPPED_ALIGN_CENTER;
}

}  // namespace

TextTextures::~TextTextures() {
    for (auto& [request, held] : labels_) {
        SDL_DestroyTexture(held.label.texture);
    }
}

const TextTextures::Label* TextTextures::Get(const Request& request) {
    // The size check also guarantees that the loop in Render runs at least once and so has a
    // surface to turn into a texture.
    if (request.text.empty() || request.pixelSize < kSmallestPixelSize) {
        return nullptr;
    }
    auto found = labels_.find(request);
    if (found == labels_.end()) {
        const Label label = Render(request);
        // A failure is not stored, so the next Get with this request tries again.
        if (label.texture == nullptr) {
            return nullptr;
        }
        found = labels_.emplace(request, Held{label, frame_}).first;
    }
    found->second.lastFrame = frame_;
    return &found->second.label;
}

// Largest size up to the requested one at which the text fits its box: one line when it can, else wrapped.
TextTextures::Label TextTextures::Render(const Request& request) const {
    SDL_Surface* surface = nullptr;
    for (int size = request.pixelSize; size >= kSmallestPixelSize; size = size * 9 / 10) {
        TTF_Font* font = fonts_.Font(size, request.bold);
        if (font == nullptr) {
            return {};
        }
        int width = 0;
        int height = 0;
        const bool oneLine = request.text.find('\n') == std::string::npos &&
                             TTF_SizeUTF8(font, request.text.c_str(), &width, &height) == 0 &&
                             width <= request.boxWidth;
        if (surface != nullptr) {
            SDL_FreeSurface(surface);
        }
        const SDL_Color white{255, 255, 255, 255};
        if (oneLine) {
            surface = TTF_RenderUTF8_Blended(font, request.text.c_str(), white);
        } else {
            TTF_SetFontWrappedAlign(font, WrapAlignment(request.alignment));
            // The minimum of 1 keeps a zero box width from meaning no limit and a negative one
            // from becoming a huge unsigned width.
            surface = TTF_RenderUTF8_Blended_Wrapped(font, request.text.c_str(), white,
                                                     static_cast<Uint32>(std::max(request.boxWidth, 1)));
        }
        if (surface == nullptr) {
            return {};
        }
        const bool fits = surface->w <= request.boxWidth + 1 && surface->h <= request.boxHeight * 11 / 10 + 1;
        // A request for 20 tries at most 20, 18, 16, 14, 12 and 10, then stops because 9 is below
        // half of it; that last surface is used even if it does not fit.
        if (fits || size * 9 / 10 < std::max(kSmallestPixelSize, request.pixelSize / 2)) {
            break;
        }
    }
    Label label{SDL_CreateTextureFromSurface(renderer_, surface), surface->w, surface->h};
    SDL_FreeSurface(surface);
    if (label.texture != nullptr) {
        SDL_SetTextureBlendMode(label.texture, SDL_BLENDMODE_BLEND);
    }
    return label;
}

void TextTextures::EndFrame() {
    ++frame_;
    std::erase_if(labels_, [this](auto& item) {
        // A label last used in frame 0 outlives 119 calls and goes at the 120th.
        if (frame_ - item.second.lastFrame < kLabelFrames) {
            return false;
        }
        SDL_DestroyTexture(item.second.label.texture);
        return true;
    });
}

}  // namespace tiravel::sdl
