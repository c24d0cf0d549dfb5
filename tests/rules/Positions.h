#pragma once

#include <algorithm>
#include <array>
#include <initializer_list>

#include "rules/Rules.h"

namespace tiravel::rules::testing {

// Positions of the rules' tables: seat k walks the path of place k, so a square of the track is position
// (square - 13 k) mod 52 for seat k.
inline int OnTrack(int seat, int trackSquare) {
    return ((trackSquare - StartTrackIndex(seat)) % kTrackSquares + kTrackSquares) % kTrackSquares;
}

// Puts the seat's pawn at `position` of its path (kYard: its yard), the newest arrival on its square; a
// pawn put home counts as finished.
inline void Put(MatchState& state, int seat, int pawn, int position) {
    const PawnId id{static_cast<std::int8_t>(seat), static_cast<std::int8_t>(pawn)};
    PawnState& placed = state.Pawn(seat, pawn);
    std::int8_t& finished = state.Seat(seat).finishedPawns;
    finished = static_cast<std::int8_t>(finished - (placed.position == kHomePosition ? 1 : 0) +
                                        (position == kHomePosition ? 1 : 0));
    if (placed.position != kYard) {
        SquarePawns& square = state.Square(SquareAt(state, seat, placed.position));
        const auto end = square.pawns.begin() + square.count;
        std::copy(std::find(square.pawns.begin(), end, id) + 1, end,
                  std::find(square.pawns.begin(), end, id));
        square.pawns[static_cast<std::size_t>(--square.count)] = PawnId{};
    }
    placed.position = static_cast<std::int8_t>(position);
    if (position != kYard) {
        SquarePawns& square = state.Square(SquareAt(state, seat, position));
        square.pawns[static_cast<std::size_t>(square.count++)] = id;
    }
}

struct Placed {
    int seat = 0;
    int pawn = 0;
    int position = kYard;
};

// A match of `seats` seats (seat k at place k, every pawn in its yard, seat 0's turn) with the pawns
// placed in the order given: the order of arrival on each square.
inline MatchState Position(Mode mode, int seats, std::initializer_list<Placed> placed = {}) {
    static constexpr std::array<int, kMaxSeats> kPlacesInOrder{0, 1, 2, 3};
    static constexpr std::array<bool, kMaxSeats> kHumans{};
    MatchState state = NewMatch({mode,
                                 std::span<const int>(kPlacesInOrder.data(), static_cast<std::size_t>(seats)),
                                 std::span<const bool>(kHumans.data(), static_cast<std::size_t>(seats)),
                                 0,
                                 {},
                                 {}});
    for (const Placed& pawn : placed) {
        Put(state, pawn.seat, pawn.pawn, pawn.position);
    }
    return state;
}

// Links two pawns of a seat standing together; `main` arrived second.
inline void Pair(MatchState& state, int seat, int other, int main) {
    state.Pawn(seat, other).partner = static_cast<std::int8_t>(main);
    state.Pawn(seat, main).partner = static_cast<std::int8_t>(other);
    state.Pawn(seat, main).mainInPair = true;
}

}  // namespace tiravel::rules::testing
