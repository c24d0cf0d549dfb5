/*
 * Masks a received picture to its inscribed circle by clearing alpha in a private copy, since the
 * source's pixels may be shared with other sprites.
 */
#include "platform/Sprite.h"

#include <algorithm>
#include <memory>

namespace tiravel {

Sprite RoundPortrait(const Sprite& picture) {
    if (!picture.pixels || picture.pixels->width <= 0 || picture.pixels->height <= 0) {
        return picture;
    }
    auto round = std::make_shared<PixelImage>(*picture.pixels);
    const float centreX = static_cast<float>(round->width) / 2.0f;
    const float centreY = static_cast<float>(round->height) / 2.0f;
    const float radius = static_cast<float>(std::min(round->width, round->height)) / 2.0f;
    const auto width = static_cast<std::size_t>(round->width);
    for (int y = 0; y < round->height; ++y) {
        for (int x = 0; x < round->width; ++x) {
            // The 0.5 measures from the pixel's middle. In a 4 by 4 picture the radius is 2: pixel
            // (0, 0) gives 2.25 + 2.25 = 4.5 > 4 and is cut, pixel (1, 0) gives 2.5 and stays.
            const float dx = static_cast<float>(x) + 0.5f - centreX;
            const float dy = static_cast<float>(y) + 0.5f - centreY;
            if (dx * dx + dy * dy > radius * radius) {
                const std::size_t pixel = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
                round->rgba[pixel * 4 + 3] = 0;  // its alpha
            }
        }
    }
    return Sprite{picture.name, std::move(round)};
}

}  // namespace tiravel
