#pragma once

#include "platform/Sprite.h"

namespace tiravel::art {

// The playing pieces, each painted on a square picture of `side` pixels.

// A pawn in the slot's colour; `pair` paints two pawns of the slot standing together.
PixelImage PaintPawn(int slot, bool pair, int side);
// The ring of light under a pawn that may be chosen.
PixelImage PaintPawnHighlight(int side);
// Dice face 1..6 with its pips.
PixelImage PaintDiceFace(int value, int side);
// A dice caught mid-tumble, with motion streaks.
PixelImage PaintDiceRolling(int side);
// The grey cover over a dice that may not roll.
PixelImage PaintDiceShadow(int side);
// The arrow pointing down at the dice to roll.
PixelImage PaintArrow(int side);
// The soft plate under a seat's dice.
PixelImage PaintDiceFrame(int side);
// The super dice button: a golden six with a star.
PixelImage PaintSuperDice(int side);
// The clock ring, white so that the screen tints it.
PixelImage PaintClockRing(int side);

// Where the pips of a dice face sit, in units of the face (0..1); used by the painter and its tests.
struct PipLayout {
    int count = 0;
    float x[6] = {};
    float y[6] = {};
};
PipLayout PipsOf(int value);

}  // namespace tiravel::art
