/*
 * Builds the board's geometry and its table of squares from cells written out for place 0 alone;
 * the other three places come from quarter turns about the centre cell. Square numbers and
 * protection are taken from the rules, so the code here adds only where things lie. The table and
 * the list of protected ids are built on first use and then shared. The position methods take or
 * turn a cell and scale it into units relative to the board's centre.
 */
#include "ludo/BoardLayout.h"

#include <cassert>

namespace tiravel {
namespace {

// Whole numbers name the middle of a cell, so columns and rows 0..14 are centred on 7, while six
// cells such as columns 0..5 are centred on 2.5.
constexpr Vec2 kCentreCell{7.0f, 7.0f};

// Place 0's quarter of the track, track indices 0..12: up the left column of the bottom arm, along the
// bottom row of the left arm, and up its end. The other quarters are this one turned about the centre.
constexpr std::array<Vec2, BoardLayout::kStartSpacing> kFirstQuarter{{
    {6, 13},
    {6, 12},
    {6, 11},
    {6, 10},
    {6, 9},
    {5, 8},
    {4, 8},
    {3, 8},
    {2, 8},
    {1, 8},
    {0, 8},
    {0, 7},
    {0, 6},
}};
// Place 0's home column from the arm's end inwards, its home, its yard centre and its yard spots.
constexpr std::array<Vec2, BoardLayout::kHomeColumnSquares> kFirstHomeColumn{{
    {7, 13},
    {7, 12},
    {7, 11},
    {7, 10},
    {7, 9},
}};
constexpr Vec2 kFirstHome{7, 8};
constexpr Vec2 kFirstYardCentre{2.5f, 11.5f};
constexpr std::array<Vec2, BoardLayout::kPawnsPerPlace> kFirstYardSpots{{
    {1.5f, 10.5f},
    {3.5f, 10.5f},
    {1.5f, 12.5f},
    {3.5f, 12.5f},
}};
constexpr Vec2 kFirstHomeColumnCentre{7, 11};
constexpr float kYardCells = 6;
constexpr float kDiceOffsetFromBoardEdge = 100;

// Turns a cell a quarter clockwise about the centre `turns` times (on the screen, with y down).
Vec2 TurnCell(Vec2 cell, int turns) {
    // Only signs and axes change, so the cells stay exact. One turn takes place 0's start (6, 13),
    // which is (-1, 6) from the centre, to (-6, -1) and so to cell (1, 6), where track index 13
    // lies.
    Vec2 d = cell - kCentreCell;
    for (int i = 0; i < turns; ++i) {
        d = Vec2{-d.y, d.x};
    }
    return kCentreCell + d;
}

std::array<BoardSquare, BoardLayout::kSquareCount> MakeSquares() {
    std::array<BoardSquare, BoardLayout::kSquareCount> squares{};
    for (int t = 0; t < BoardLayout::kTrackSquares; ++t) {
        const int quarter = t / BoardLayout::kStartSpacing;
        squares[t] = {t,
                      SquareKind::Track,
                      -1,
                      t,
                      TurnCell(kFirstQuarter[t % BoardLayout::kStartSpacing], quarter),
                      rules::IsProtectedSquare(t)};
    }
    for (int place = 0; place < BoardLayout::kPlaces; ++place) {
        for (int k = 0; k < BoardLayout::kHomeColumnSquares; ++k) {
            // For place 2 and k = 3 this is 52 + 10 + 3 = 65. Each square is stored at its own id,
            // which the lookup in Square relies on.
            const int id = BoardLayout::kFirstHomeColumnId + place * BoardLayout::kHomeColumnSquares + k;
            squares[id] = {id,
                           SquareKind::HomeColumn,
                           place,
                           k,
                           TurnCell(kFirstHomeColumn[k], place),
                           rules::IsProtectedSquare(id)};
        }
        const int home = BoardLayout::kFirstHomeId + place;
        squares[home] = {
            home, SquareKind::Home, place, 0, TurnCell(kFirstHome, place), rules::IsProtectedSquare(home)};
    }
    return squares;
}

std::array<int, 12> MakeProtectedIds() {
    std::array<int, 12> ids{};
    std::size_t next = 0;
    // The table is in id order, so the ids come out ascending. The result's size is fixed at 12,
    // for eight track squares and four homes, and has to change along with the rules' protected
    // squares.
    for (const BoardSquare& square : BoardLayout::Squares()) {
        if (square.isProtected) {
            ids[next++] = square.id;
        }
    }
    assert(next == ids.size());
    return ids;
}

}  // namespace

const std::array<BoardSquare, BoardLayout::kSquareCount>& BoardLayout::Squares() {
    static const auto squares = MakeSquares();
    return squares;
}

const BoardSquare& BoardLayout::Square(int id) {
    // The cast makes a negative id a huge index, so at() throws std::out_of_range for it just as
    // for an id past the end.
    return Squares().at(static_cast<std::size_t>(id));
}

int BoardLayout::PathSquareId(int place, int position) {
    assert(place >= 0 && place < kPlaces && position >= 0 && position < kPathLength);
    return rules::PathSquareId(place, position);
}

std::array<int, BoardLayout::kPathLength> BoardLayout::Path(int place) {
    std::array<int, kPathLength> path{};
    for (int position = 0; position < kPathLength; ++position) {
        path[position] = PathSquareId(place, position);
    }
    return path;
}

std::span<const int> BoardLayout::ProtectedSquareIds() {
    static const auto ids = MakeProtectedIds();
    return ids;
}

Vec2 BoardLayout::CellPosition(Vec2 cell) {
    return (cell - kCentreCell) * kCellSize;
}

Vec2 BoardLayout::BoardPosition(int squareId) {
    return CellPosition(Square(squareId).cell);
}

LayoutRect BoardLayout::Yard(int place) {
    return {CellPosition(TurnCell(kFirstYardCentre, place)), Vec2{kYardCells, kYardCells} * kCellSize};
}

Vec2 BoardLayout::YardSpot(int place, int pawn) {
    return CellPosition(TurnCell(kFirstYardSpots.at(static_cast<std::size_t>(pawn)), place));
}

LayoutRect BoardLayout::HomeColumn(int place) {
    const float length = kHomeColumnSquares * kCellSize;
    // A quarter turn swaps the strip's sides: 68 wide and 340 high for places 0 and 2, 340 wide
    // and 68 high for places 1 and 3.
    const bool vertical = place % 2 == 0;
    return {CellPosition(TurnCell(kFirstHomeColumnCentre, place)),
            vertical ? Vec2{kCellSize, length} : Vec2{length, kCellSize}};
}

LayoutRect BoardLayout::HomeArea() {
    return {Vec2{0, 0}, Vec2{3, 3} * kCellSize};
}

Vec2 BoardLayout::DiceSpot(int place) {
    const Vec2 yard = Yard(place).centre;
    const bool below = place == 0 || place == 3;
    // Half the board is 510, so the dice lie 610 above or below the centre: place 0's at (-306,
    // 610), place 1's at (-306, -610).
    const float edge = kBoardSize / 2 + kDiceOffsetFromBoardEdge;
    return {yard.x, below ? edge : -edge};
}

}  // namespace tiravel
