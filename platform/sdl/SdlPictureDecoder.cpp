/*
 * Turns PNG bytes in memory into tightly packed RGBA pixels, returning nothing if an SDL step
 * fails.
 */
#include "platform/sdl/SdlPictureDecoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>

namespace tiravel {

std::optional<PixelImage> SdlPictureDecoder::DecodePng(std::string_view bytes) const {
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (source == nullptr) {
        return std::nullopt;
    }
    const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> decoded(IMG_LoadPNG_RW(source),
                                                                           SDL_FreeSurface);
    // IMG_LoadPNG_RW leaves the stream open, so it is closed here, before the result is checked,
    // and both outcomes release it.
    SDL_RWclose(source);
    if (!decoded) {
        return std::nullopt;
    }
    // Palette, grey and RGB pictures alike become four bytes per pixel, in the order R, G, B, A.
    const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> rgba(
        SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
    if (!rgba) {
        return std::nullopt;
    }
    PixelImage image{rgba->w, rgba->h,
                     std::vector<std::uint8_t>(static_cast<std::size_t>(rgba->w) * rgba->h * 4)};
    const auto* rows = static_cast<const std::uint8_t*>(rgba->pixels);
    // Rows are copied one by one because SDL may pad them: the pitch can exceed width times 4.
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(&image.rgba[static_cast<std::size_t>(y) * rgba->w * 4], rows + y * rgba->pitch,
                    static_cast<std::size_t>(rgba->w) * 4);
    }
    return image;
}

}  // namespace tiravel
