#pragma once

#include "platform/sdl/art/BoardPainter.h"

namespace tiravel {

// The board picture of the board the rules play on: every square drawn where BoardLayout puts it, the
// start and star squares (the protected track squares), the home columns, the yards with their pawn spots
// and the home triangles, in the colours of the places.
art::BoardPicture BoardPictureFromLayout();

}  // namespace tiravel
