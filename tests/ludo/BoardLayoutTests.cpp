/*
 * Checks the fixed geometry of the board: the four paths over shared squares, the cells those
 * squares occupy, the protected squares, and the places of yards and dice on the screen. A path is
 * a list of square ids indexed by position, so the tests go from position to id to square. The
 * last test deals in pixels, the ones before it in ids and grid cells.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "ludo/BoardLayout.h"

namespace tiravel {
namespace {

constexpr int N = BoardLayout::kPathLength;

TEST(BoardLayout, EveryPathStartsAtItsStartWalksTheWholeTrackOnceAndEndsInItsOwnHome) {
    for (int place = 0; place < BoardLayout::kPlaces; ++place) {
        const auto path = BoardLayout::Path(place);
        EXPECT_EQ(path[0], 13 * place) << "starts 13 apart";
        std::set<int> trackSquares;
        // Positions 0 to 50 are on the shared track. Collecting the ids in a set shows that no
        // square is visited twice, since a repeat would leave fewer than 51.
        for (int position = 0; position <= 50; ++position) {
            const BoardSquare& square = BoardLayout::Square(path[position]);
            EXPECT_EQ(square.kind, SquareKind::Track);
            trackSquares.insert(square.id);
        }
        EXPECT_EQ(trackSquares.size(), 51u) << "51 distinct track squares";
        for (int position = 51; position < N; ++position) {
            const BoardSquare& square = BoardLayout::Square(path[position]);
            EXPECT_EQ(square.place, place) << "the home stretch is the place's own";
            // The last position is the home and those from 51 up to it are the home column.
            EXPECT_EQ(square.kind, position == N - 1 ? SquareKind::Home : SquareKind::HomeColumn);
        }
    }
}

TEST(BoardLayout, ConsecutivePositionsAreNeighbouringCellsAndNoTwoSquaresShareACell) {
    for (int place = 0; place < BoardLayout::kPlaces; ++place) {
        const auto path = BoardLayout::Path(place);
        for (int position = 1; position < N; ++position) {
            const Vec2 from = BoardLayout::Square(path[position - 1]).cell;
            const Vec2 to = BoardLayout::Square(path[position]).cell;
            // The larger of the two differences may be at most one cell, so a diagonal step round
            // a corner is allowed. The check below rules out standing still.
            EXPECT_LE(std::max(std::abs(from.x - to.x), std::abs(from.y - to.y)), 1.0f)
                << "place " << place << " position " << position;
            EXPECT_FALSE(from == to);
        }
    }
    std::set<std::pair<float, float>> cells;
    for (const BoardSquare& square : BoardLayout::Squares()) {
        // insert reports false when the cell is already taken, so two squares with different ids
        // on one cell fail here. The range 0 to 14 gives a grid of 15 by 15 cells.
        EXPECT_TRUE(cells.insert({square.cell.x, square.cell.y}).second) << "square " << square.id;
        EXPECT_GE(square.cell.x, 0);
        EXPECT_LE(square.cell.x, 14);
        EXPECT_GE(square.cell.y, 0);
        EXPECT_LE(square.cell.y, 14);
    }
}

TEST(BoardLayout, TheStartsTheStarsAndTheHomesAreProtected) {
    // The starts are 0, 13, 26 and 39, the stars lie 8 beyond each of them, and 72 to 75 are the
    // homes.
    const std::set<int> expected{0, 8, 13, 21, 26, 34, 39, 47, 72, 73, 74, 75};
    const auto ids = BoardLayout::ProtectedSquareIds();
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()), expected);
    for (const BoardSquare& square : BoardLayout::Squares()) {
        // The flag on a square and the list of ids state the same rule twice, so they are compared
        // for squares in the list and outside it.
        EXPECT_EQ(square.isProtected, expected.contains(square.id)) << "square " << square.id;
    }
}

TEST(BoardLayout, ThePlacesSitClockwiseFromTheBottomLeftWithTheBoardCentredOnTheScreen) {
    // Place 0 starts just above its yard in the bottom left; the others follow clockwise.
    EXPECT_EQ(BoardLayout::ReferencePosition(0), (Vec2{540 - 68, 960 + 6 * 68}));
    const Vec2 expectedYards[] = {{-306, 306}, {-306, -306}, {306, -306}, {306, 306}};
    for (int place = 0; place < BoardLayout::kPlaces; ++place) {
        EXPECT_EQ(BoardLayout::Yard(place).centre, expectedYards[place]);
        for (int pawn = 0; pawn < BoardLayout::kPawnsPerPlace; ++pawn) {
            const Vec2 spot = BoardLayout::YardSpot(place, pawn) - expectedYards[place];
            // Each spot lies one cell from the yard's centre in both directions. Only distances
            // are compared, so the order of the pawns within the yard is left open.
            EXPECT_EQ(std::abs(spot.x), 68.0f);
            EXPECT_EQ(std::abs(spot.y), 68.0f);
        }
        const Vec2 dice = BoardLayout::DiceSpot(place);
        EXPECT_GT(std::abs(dice.y), BoardLayout::kBoardSize / 2) << "the dice lies outside the board";
    }
    EXPECT_EQ(BoardLayout::BoardPosition(BoardLayout::kFirstHomeId), (Vec2{0, 68}));
    // Place 1 has a column lying on its side: five cells of 68 make 340, and it is one cell high.
    EXPECT_EQ(BoardLayout::HomeColumn(1).size, (Vec2{340, 68}));
}

}  // namespace
}  // namespace tiravel
