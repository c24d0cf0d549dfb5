#pragma once

#include <cstdint>
#include <optional>

#include "platform/Sprite.h"

namespace tiravel::art {

// The small pictures around the board and the shapes the screens are built of.

PixelImage PaintCrown(int side);
// A medal for place 1..4; `number` is the white place number to put on it, when the fonts gave one.
PixelImage PaintPlaceBadge(int place, const std::optional<PixelImage>& number, int side);
PixelImage PaintLock(int side);
PixelImage PaintLeftRoom(int side);
PixelImage PaintCoin(int side);
PixelImage PaintStar(int side);

// White, so that an image's colour tints them; they stretch in nine slices around `border` pixels.
PixelImage PaintPanel(int side, int border);
PixelImage PaintButton(int side, int border);
PixelImage PaintBubble(int side, int border);
PixelImage PaintCircle(int side);
// Translucent dark covers that stretch: over a locked home column and over the super dice values.
PixelImage PaintCover(int side, int border, std::uint8_t alpha);
// A square's outline.
PixelImage PaintSquareMarker(int side);

// Built-in avatar `index`: a friendly face, different for every index below kAvatarCount.
PixelImage PaintAvatar(int index, int side);

}  // namespace tiravel::art
