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
    for (int y = 0; y < round->height; ++y) {
        for (int x = 0; x < round->width; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - centreX;
            const float dy = static_cast<float>(y) + 0.5f - centreY;
            if (dx * dx + dy * dy > radius * radius) {
                round->rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(round->width) +
                             static_cast<std::size_t>(x)) * 4 + 3] = 0;
            }
        }
    }
    return Sprite{picture.name, std::move(round)};
}

}  // namespace tiravel
