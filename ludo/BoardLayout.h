#pragma once

#include <array>
#include <span>

#include "platform/Math.h"
#include "rules/Board.h"

namespace tiravel {

// A rectangle of the layout: its centre and its size.
struct LayoutRect {
    Vec2 centre;
    Vec2 size;
};

enum class SquareKind { Track, HomeColumn, Home };

// One square of the board: where it is, what it is and whether it is protected.
struct BoardSquare {
    int id = 0;
    SquareKind kind = SquareKind::Track;
    // The board place whose home column or home this is; -1 for the shared track.
    int place = -1;
    // For a track square its index on the track; for a home-column square 0..4 from the track inwards.
    int index = 0;
    // The grid cell of the 15 x 15 board (column, row); a home sits in the centre cell's triangle.
    Vec2 cell;
    bool isProtected = false;
};

// The board as pure data: the classic cross of a 15 x 15 grid with a yard in each corner, 52 shared track
// squares around the cross, a home column of 5 squares in the middle of each arm, and a home per place in
// the centre.
//
// Places (the four fixed positions of the match screen) go clockwise from the bottom left: 0 bottom left
// (the local player's), 1 top left, 2 top right, 3 bottom right. Pawns walk clockwise.
//
// Numbering:
// - Track squares have ids 0..51, their track index. Track index 0 is place 0's start square (the square
//   just above its yard, on the left column of the bottom arm) and the indices grow along the walking
//   direction. Place p starts at track index 13 p; the protected squares are the four starts and the four
//   stars 8 squares after each start (track indices 0, 8, 13, 21, 26, 34, 39, 47).
// - Home-column squares have ids 52 + 5 p + k, k = 0..4 from the arm's end inwards.
// - Homes have ids 72 + p. A home is protected, so pawns that have arrived there never pair up, and a
//   pawn of another place never reaches it.
// - A place's path has N = 57 positions: position 0 is its start square, positions 0..50 are 51 track
//   squares, 51..55 its home column and 56 its home. The home stretch that the home lock guards is
//   positions 51..56.
//
// Coordinates are in the 1080 x 1920 reference layout (x to the right, y down). The board is 1020 units
// square, a cell 68 units, centred at (540, 960). `BoardPosition` is relative to the board's centre (the
// anchored position of an object placed under a board object at the centre of the screen, scale 1);
// `ReferencePosition` is the absolute position on the reference screen.
class BoardLayout {
  public:
    // The numbering is the rules' own.
    static constexpr int kPlaces = rules::kPlaces;
    static constexpr int kPawnsPerPlace = rules::kPawnsPerSeat;
    static constexpr int kTrackSquares = rules::kTrackSquares;
    static constexpr int kHomeColumnSquares = rules::kHomeColumnSquares;
    static constexpr int kPathLength = rules::kPathLength;
    static constexpr int kStartSpacing = rules::kStartSpacing;
    static constexpr int kStarAfterStart = rules::kStarAfterStart;
    static constexpr int kSquareCount = rules::kSquareCount;
    static constexpr int kFirstHomeColumnId = rules::kFirstHomeColumnId;
    static constexpr int kFirstHomeId = rules::kFirstHomeId;

    static constexpr int kGridCells = 15;
    static constexpr float kCellSize = 68.0f;
    static constexpr float kBoardSize = kGridCells * kCellSize;
    static constexpr Vec2 kBoardCentre{540.0f, 960.0f};
    // Size of a square's marker and of a pawn at scale 1.
    static constexpr Vec2 kSquareSize{kCellSize, kCellSize};
    static constexpr Vec2 kPawnSize{56.0f, 56.0f};
    static constexpr Vec2 kDiceSize{132.0f, 132.0f};

    static const std::array<BoardSquare, kSquareCount>& Squares();
    static const BoardSquare& Square(int id);

    static int StartTrackIndex(int place) { return rules::StartTrackIndex(place); }
    // The id of the square at `position` (0..N-1) of the place's path.
    static int PathSquareId(int place, int position);
    static std::array<int, kPathLength> Path(int place);
    static std::span<const int> ProtectedSquareIds();

    // Centre of a grid cell (column, row), relative to the board's centre.
    static Vec2 CellPosition(Vec2 cell);
    static Vec2 BoardPosition(int squareId);
    static Vec2 ReferencePosition(int squareId) { return kBoardCentre + BoardPosition(squareId); }

    // The 6 x 6 corner of a place and the four spots of its pawns there.
    static LayoutRect Yard(int place);
    static Vec2 YardSpot(int place, int pawn);
    // The place's home column as one strip (where the home-lock marker lies).
    static LayoutRect HomeColumn(int place);
    // The 3 x 3 centre of the board; each place's home is the triangle of it facing that place's arm.
    static LayoutRect HomeArea();
    // Where the place's dice sits: beside its yard, outside the board.
    static Vec2 DiceSpot(int place);
};

}  // namespace tiravel
