#include "app/BoardArt.h"

#include <cmath>

#include "ludo/BoardLayout.h"

namespace tiravel {
namespace {

// Board units (relative to the board's centre) to units of the picture's side from its top-left corner.
Vec2 ToPicture(Vec2 boardPosition) {
    return (boardPosition + Vec2{BoardLayout::kBoardSize, BoardLayout::kBoardSize} * 0.5f) *
           (1.0f / BoardLayout::kBoardSize);
}

// The place whose start square this track square is, or -1.
int StartingPlace(const BoardSquare& square) {
    for (int place = 0; place < BoardLayout::kPlaces; ++place) {
        if (BoardLayout::StartTrackIndex(place) == square.index) {
            return place;
        }
    }
    return -1;
}

// The side of the home area a place's home column arrives at, as a unit vector along one axis.
Vec2 HomeSide(int place) {
    const Vec2 toward = BoardLayout::HomeColumn(place).centre - BoardLayout::HomeArea().centre;
    if (std::abs(toward.x) > std::abs(toward.y)) {
        return {toward.x > 0 ? 1.0f : -1.0f, 0};
    }
    return {0, toward.y > 0 ? 1.0f : -1.0f};
}

}  // namespace

art::BoardPicture BoardPictureFromLayout() {
    art::BoardPicture picture;
    picture.cellSize = BoardLayout::kCellSize / BoardLayout::kBoardSize;
    for (const BoardSquare& square : BoardLayout::Squares()) {
        art::BoardCell cell{ToPicture(BoardLayout::BoardPosition(square.id)), art::CellKind::Track, -1};
        switch (square.kind) {
            case SquareKind::Home:
                continue;  // the home triangles are drawn with the home area
            case SquareKind::HomeColumn:
                cell.kind = art::CellKind::HomeColumn;
                cell.slot = square.place;
                break;
            case SquareKind::Track:
                if (square.isProtected) {
                    cell.slot = StartingPlace(square);
                    cell.kind = cell.slot >= 0 ? art::CellKind::Start : art::CellKind::Star;
                }
                break;
        }
        picture.cells.push_back(cell);
    }
    for (int place = 0; place < BoardLayout::kPlaces; ++place) {
        const LayoutRect yard = BoardLayout::Yard(place);
        art::BoardYard& drawn = picture.yards[static_cast<std::size_t>(place)];
        drawn.centre = ToPicture(yard.centre);
        drawn.halfSide = yard.size.x * 0.5f / BoardLayout::kBoardSize;
        for (int pawn = 0; pawn < BoardLayout::kPawnsPerPlace; ++pawn) {
            drawn.spots.push_back(ToPicture(BoardLayout::YardSpot(place, pawn)));
        }
        picture.homeSides[static_cast<std::size_t>(place)] = HomeSide(place);
    }
    const LayoutRect home = BoardLayout::HomeArea();
    picture.homeCentre = ToPicture(home.centre);
    picture.homeHalfSide = home.size.x * 0.5f / BoardLayout::kBoardSize;
    return picture;
}

}  // namespace tiravel
