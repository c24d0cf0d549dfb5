/*
 * Turns text requests into textures and keeps them, so a label is laid out and rendered once and
 * then reused while it is still asked for. Get looks the request up, has Render make the texture
 * on a miss and stamps the entry with the current frame; EndFrame advances that frame count and
 * destroys labels left unrequested too long. The textures belong to this class, and a pointer from
 * Get is good only until its entry is dropped.
 */
#include "platform/sdl/TextTextures.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>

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

// The width of the text's widest word at this font.
int WidestWord(TTF_Font* font, const std::string& text) {
    int widest = 0;
    std::size_t begin = 0;
    while (begin < text.size()) {
        // With no separator left, min turns npos into the text's size, so the last word is
        // measured and the loop ends. Repeated spaces give empty words, which are skipped.
        const std::size_t end = std::min(text.find_first_of(" \n", begin), text.size());
        if (end > begin) {
            int width = 0;
            int height = 0;
            if (TTF_SizeUTF8(font, text.substr(begin, end - begin).c_str(), &width, &height) == 0) {
                widest = std::max(widest, width);
            }
        }
        begin = end + 1;
    }
    return widest;
}

}  // namespace

// Must run before the renderer is destroyed, because SDL frees a renderer's textures along with
// it.
TextTextures::~TextTextures() {
    for (auto& [request, held] : labels_) {
        SDL_DestroyTexture(held.label.texture);
    }
}

const TextTextures::Label* TextTextures::Get(const Request& request) {
    if (request.text.empty() || request.pixelSize < kSmallestPixelSize) {
        return nullptr;
    }
    auto found = labels_.find(request);
    if (found == labels_.end()) {
        const Label label = Render(request);
        // A failure is not stored, so the next Get for the same request tries again.
        if (label.texture == nullptr) {
            return nullptr;
        }
        found = labels_.emplace(request, Held{label, frame_}).first;
    }
    found->second.lastFrame = frame_;
    return &found->second.label;
}

// Largest size up to the requested one at which the text fits its box. A text that fits on one line at
// three quarters of its size or more stays on one line (a button's label reads better a little smaller
// than broken in two); otherwise it wraps, between words only: no size at which a word is cut is taken.
TextTextures::Label TextTextures::Render(const Request& request) const {
    const SDL_Color white{255, 255, 255, 255};
    // Allows a tenth and one pixel over the box: a box 40 high takes text up to 45.
    const auto fitsHeight = [&](int height) { return height <= request.boxHeight * 11 / 10 + 1; };
    SDL_Surface* surface = nullptr;
    if (request.text.find('\n') == std::string::npos) {
        // For a requested 40 this tries 40, 36 and 32; the next step, 28, is below three quarters
        // (30), so wrapping takes over at full size again.
        for (int size = request.pixelSize; size >= std::max(kSmallestPixelSize, request.pixelSize * 3 / 4);
             size = size * 9 / 10) {
            TTF_Font* font = fonts_.Font(size, request.bold);
            int width = 0;
            int height = 0;
            if (font == nullptr) {
                return {};
            }
            if (TTF_SizeUTF8(font, request.text.c_str(), &width, &height) == 0 && width <= request.boxWidth &&
                fitsHeight(height)) {
                surface = TTF_RenderUTF8_Blended(font, request.text.c_str(), white);
                break;
            }
        }
    }
    const int smallest = std::max(kSmallestPixelSize, request.pixelSize / 2);
    for (int size = request.pixelSize; surface == nullptr && size >= kSmallestPixelSize;
         size = size * 9 / 10) {
        TTF_Font* font = fonts_.Font(size, request.bold);
        if (font == nullptr) {
            return {};
        }
        TTF_SetFontWrappedAlign(font, WrapAlignment(request.alignment));
        // The width is at least 1 because SDL_ttf takes 0 as "wrap only at newlines".
        surface = TTF_RenderUTF8_Blended_Wrapped(font, request.text.c_str(), white,
                                                 static_cast<Uint32>(std::max(request.boxWidth, 1)));
        if (surface == nullptr) {
            return {};
        }
        // The surface's width alone is not enough: SDL_ttf splits a word wider than the wrap
        // width, so the result would seem to fit. Measuring the widest word catches that.
        const bool fits = surface->w <= request.boxWidth + 1 && fitsHeight(surface->h) &&
                          WidestWord(font, request.text) <= request.boxWidth;
        // The last size not below `smallest` is kept even if the text overflows, so long text
        // still shows. For 40 the sizes are 40, 36, 32, 28, 25 and 22; 19 would be under 20, so 22
        // stays.
        if (!fits && size * 9 / 10 >= smallest) {
            SDL_FreeSurface(surface);
            surface = nullptr;
        }
    }
    if (surface == nullptr) {
        return {};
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
        // A label last requested in frame 10 goes when the count reaches 130. Its texture is
        // destroyed here because erasing the entry does not do it.
        if (frame_ - item.second.lastFrame < kLabelFrames) {
            return false;
        }
        SDL_DestroyTexture(item.second.label.texture);
        return true;
    });
}

}  // namespace tiravel::sdl
