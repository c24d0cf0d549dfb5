#pragma once

#include <optional>
#include <string_view>

#include "platform/Sprite.h"

namespace tiravel::art {

// The white pictograms of the menu's entries ("icon_gear", "icon_friends", ...), tinted by their image.
std::optional<PixelImage> PaintMenuIcon(std::string_view name, int side);

}  // namespace tiravel::art
