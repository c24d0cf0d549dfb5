#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tiravel {

// Pixels of a picture that did not come with the game (a downloaded profile picture): RGBA, row by row.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// A picture as the game refers to it: the name of one of the game's own pictures ("avatar_3", "dice_6"),
// or pixels it received. The renderer knows how to draw each name.
struct Sprite {
    std::string name;
    std::shared_ptr<const PixelImage> pixels;

    bool empty() const { return name.empty() && !pixels; }
    friend bool operator==(const Sprite& a, const Sprite& b) {
        return a.name == b.name && a.pixels == b.pixels;
    }
};

// The picture cut to the circle inscribed in it, the rest transparent: how a portrait sits in the game's
// round avatar frames. A named picture (the game's own avatars are round already) stays as it is.
Sprite RoundPortrait(const Sprite& picture);

}  // namespace tiravel
