#pragma once

#include <array>
#include <vector>

#include "platform/Math.h"
#include "platform/Sprite.h"

namespace tiravel::art {

// What the board picture shows, in units of the picture's side (0..1 from its top-left corner, y down).
// It is filled from the squares the rules play on, so every square is drawn where its pawns stand.
enum class CellKind { Track, Start, Star, HomeColumn };

struct BoardCell {
    Vec2 centre;
    CellKind kind = CellKind::Track;
    int slot = -1;  // the slot whose colour a start square or a home column square has
};

struct BoardYard {
    Vec2 centre;
    float halfSide = 0;
    std::vector<Vec2> spots;  // where the slot's pawns wait
};

struct BoardPicture {
    float cellSize = 1.0f / 15;
    std::vector<BoardCell> cells;
    std::array<BoardYard, 4> yards;
    Vec2 homeCentre{0.5f, 0.5f};
    float homeHalfSide = 1.5f / 15;
    // For each slot, the side of the home square its home column arrives at (a unit vector from the
    // centre): that side's triangle is drawn in the slot's colour.
    std::array<Vec2, 4> homeSides{Vec2{0, 1}, Vec2{-1, 0}, Vec2{0, -1}, Vec2{1, 0}};
};

// The classic cross-shaped board on a 15 x 15 grid: slot 0's yard at the bottom left, the others
// following clockwise, 52 track squares, a start and a star square for each slot, five-square home
// columns and the home triangle in the middle.
BoardPicture ClassicBoard();

// Paints the board at `side` x `side` pixels.
PixelImage PaintBoard(const BoardPicture& board, int side);

}  // namespace tiravel::art
