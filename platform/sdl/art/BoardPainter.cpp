/*
 * Lays out a cross-shaped board as data and turns such data into pixels. ClassicBoard describes
 * slot 0 alone, in whole grid squares, and gets the other slots by quarter turns; the result is
 * stored as fractions of the picture's side. PaintBoard multiplies those fractions by the side in
 * pixels, so one BoardPicture serves different picture sizes. It paints from back to front: frame
 * and base, line tiles, cells, yards, home square. The canvas has to be square, since the painters
 * scale both axes by its width.
 */
#include "platform/sdl/art/BoardPainter.h"

#include "platform/ArtNames.h"
#include "platform/sdl/art/Canvas.h"

namespace tiravel::art {
namespace {

constexpr int kGrid = 15;

struct GridSquare {
    int col;
    int row;
};

// A quarter turn clockwise about the middle of the grid: one slot's squares become the next slot's.
GridSquare RotateClockwise(GridSquare square) {
    // The square at column 6, row 13 goes to column 1, row 6: it leaves the bottom arm and lands
    // on the left one. The 1 is there because columns and rows run from 0 to 14.
    return {kGrid - 1 - square.row, square.col};
}

GridSquare RotateTimes(GridSquare square, int times) {
    for (int i = 0; i < times; ++i) {
        square = RotateClockwise(square);
    }
    return square;
}

Vec2 CentreOf(GridSquare square) {
    // The half moves from the square's corner to its middle: column 6 of 15 gives 6.5 / 15, about
    // 0.433.
    return {(static_cast<float>(square.col) + 0.5f) / kGrid, (static_cast<float>(square.row) + 0.5f) / kGrid};
}

// Slot 0's share of the track, from its start square up its arm and along the left arm to the square
// before slot 1's start.
constexpr GridSquare kFirstQuarter[] = {{6, 13}, {6, 12}, {6, 11}, {6, 10}, {6, 9}, {5, 8}, {4, 8},
                                        {3, 8},  {2, 8},  {1, 8},  {0, 8},  {0, 7}, {0, 6}};
// Counted from the start square at 0, so slot 0's star is at column 2, row 8. Thirteen squares per
// quarter add up to the 52 of the full track without a repeat, since the list stops one square
// short of the next start.
constexpr int kStarOffset = 8;
constexpr GridSquare kFirstHomeColumn[] = {{7, 13}, {7, 12}, {7, 11}, {7, 10}, {7, 9}};

const Color kBoardBase{253, 250, 243, 255};
const Color kCellLine{206, 200, 188, 255};

void PaintCell(Canvas& canvas, const BoardCell& cell, float cellPixels) {
    const Vec2 centre = cell.centre * canvas.size().x;
    // The tile is 1.5 pixels smaller on each side than the line tile PaintBoard laid under it, and
    // that rim stays visible as the grid line. A 40 pixel cell gives a half of 18.5.
    const float half = cellPixels * 0.5f - 1.5f;
    const Shape square = RoundedRectShape(centre, {half, half}, cellPixels * 0.12f);
    const Color slotColor = cell.slot >= 0 ? SlotColor(cell.slot) : kBoardBase;
    switch (cell.kind) {
        case CellKind::Track:
            canvas.Draw(square, Color::White());
            break;
        case CellKind::HomeColumn:
            canvas.Draw(square, LinearGradient(centre - Vec2{0, half}, Lighter(slotColor, 0.15f),
                                               centre + Vec2{0, half}, slotColor));
            break;
        case CellKind::Start:
            canvas.Draw(square, slotColor);
            canvas.Draw(CircleShape(centre, cellPixels * 0.3f), Lighter(slotColor, 0.45f));
            canvas.Draw(StarShape(centre, cellPixels * 0.26f, cellPixels * 0.11f, 5), Color::White());
            break;
        case CellKind::Star:
            canvas.Draw(square, Color::White());
            canvas.Draw(StarShape(centre, cellPixels * 0.36f, cellPixels * 0.15f, 5),
                        Color{255, 193, 7, 255});
            canvas.Draw(StarShape(centre, cellPixels * 0.2f, cellPixels * 0.08f, 5),
                        Color{255, 236, 160, 255});
            break;
    }
}

void PaintYard(Canvas& canvas, const BoardYard& yard, int slot, float cellPixels) {
    const float side = canvas.size().x;
    const Color color = SlotColor(slot);
    const Vec2 centre = yard.centre * side;
    const float half = yard.halfSide * side - cellPixels * 0.12f;
    canvas.DrawShadow(RoundedRectShape(centre, {half, half}, cellPixels * 0.5f), {0, cellPixels * 0.06f},
                      cellPixels * 0.2f, Color{0, 0, 0, 60});
    canvas.Draw(RoundedRectShape(centre, {half, half}, cellPixels * 0.5f),
                LinearGradient(centre - Vec2{half, half}, Lighter(color, 0.2f), centre + Vec2{half, half},
                               Darker(color, 0.1f)));
    const float inner = half - cellPixels * 0.55f;
    canvas.Draw(RoundedRectShape(centre, {inner, inner}, cellPixels * 0.4f), Color::White());
    for (Vec2 spot : yard.spots) {
        const Vec2 at = spot * side;
        canvas.Draw(CircleShape(at, cellPixels * 0.62f), Lighter(color, 0.8f));
        // The ring's outer edge is at 0.55 + 0.06 = 0.61 cells, just inside the pale disc of 0.62.
        canvas.Draw(RingShape(at, cellPixels * 0.55f, cellPixels * 0.12f), color);
    }
}

void PaintHome(Canvas& canvas, const BoardPicture& board) {
    const float side = canvas.size().x;
    const Vec2 centre = board.homeCentre * side;
    const float half = board.homeHalfSide * side;
    // The yards and homeSides arrays hold four entries, so kSlotCount must not exceed that.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Vec2 toward = board.homeSides[static_cast<std::size_t>(slot)];
        // A quarter turn of the unit vector, so the two outer corners lie half a side to either
        // side of the edge's middle. For slot 0 they are the bottom corners of the home square,
        // and the triangles meet at the centre.
        const Vec2 across{-toward.y, toward.x};
        const Vec2 edge = centre + toward * half;
        canvas.Draw(PolygonShape({centre, edge + across * half, edge - across * half}),
                    LinearGradient(edge, SlotColor(slot), centre, Lighter(SlotColor(slot), 0.25f)));
    }
    canvas.Draw(CircleShape(centre, half * 0.34f), Color::White());
    canvas.Draw(StarShape(centre, half * 0.26f, half * 0.11f, 5), Color{255, 193, 7, 255});
}

}  // namespace

BoardPicture ClassicBoard() {
    BoardPicture board;
    board.cellSize = 1.0f / kGrid;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        int position = 0;
        for (GridSquare square : kFirstQuarter) {
            const CellKind kind = position == 0             ? CellKind::Start
                                  : position == kStarOffset ? CellKind::Star
                                                            : CellKind::Track;
            // A star square carries no slot, like plain track: PaintCell paints both without a
            // slot colour.
            board.cells.push_back(
                {CentreOf(RotateTimes(square, slot)), kind, kind == CellKind::Start ? slot : -1});
            ++position;
        }
        for (GridSquare square : kFirstHomeColumn) {
            board.cells.push_back({CentreOf(RotateTimes(square, slot)), CellKind::HomeColumn, slot});
        }
        // Slot 0's yard fills the 6 x 6 corner at the bottom left; the others are that corner turned.
        Vec2 yardCentre{3.0f / kGrid, 12.0f / kGrid};
        // The same turn as RotateClockwise, on fractions: (0.2, 0.8) becomes (0.2, 0.2), then
        // (0.8, 0.2), then (0.8, 0.8).
        for (int turn = 0; turn < slot; ++turn) {
            yardCentre = {1 - yardCentre.y, yardCentre.x};
        }
        BoardYard& yard = board.yards[static_cast<std::size_t>(slot)];
        yard.centre = yardCentre;
        yard.halfSide = 3 * board.cellSize;
        for (Vec2 offset : {Vec2{-1, -1}, Vec2{1, -1}, Vec2{-1, 1}, Vec2{1, 1}}) {
            yard.spots.push_back(yardCentre + offset * board.cellSize);
        }
    }
    return board;
}

PixelImage PaintBoard(const BoardPicture& board, int side) {
    Canvas canvas(side, side);
    const float sidePixels = canvas.size().x;
    const float cellPixels = board.cellSize * sidePixels;
    const Vec2 middle = canvas.centre();
    const float outer = sidePixels * 0.5f - 2;
    canvas.Draw(RoundedRectShape(middle, {outer, outer}, cellPixels * 0.5f), Color{120, 92, 60, 255});
    canvas.Draw(RoundedRectShape(middle, {outer - cellPixels * 0.12f, outer - cellPixels * 0.12f},
                                 cellPixels * 0.42f),
                kBoardBase);
    for (const BoardCell& cell : board.cells) {
        const Vec2 centre = cell.centre * sidePixels;
        const float half = cellPixels * 0.5f;
        canvas.Draw(RoundedRectShape(centre, {half, half}, 1), kCellLine);
    }
    for (const BoardCell& cell : board.cells) {
        PaintCell(canvas, cell, cellPixels);
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        PaintYard(canvas, board.yards[static_cast<std::size_t>(slot)], slot, cellPixels);
    }
    PaintHome(canvas, board);
    return std::move(canvas).Take();
}

}  // namespace tiravel::art
