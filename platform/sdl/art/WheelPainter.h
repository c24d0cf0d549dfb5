#pragma once

#include "platform/Sprite.h"

namespace tiravel::art {

// The fortune wheel of `sectors` coloured sectors in a golden rim. Sector k is centred at
// (360 / sectors) * (k + 1) degrees anticlockwise from twelve o'clock, so that turning the wheel clockwise
// by that angle brings it under the pointer at the top.
PixelImage PaintWheel(int sectors, int side);
// The pointer over the wheel's top: a red drop pointing down.
PixelImage PaintWheelPointer(int side);

}  // namespace tiravel::art
