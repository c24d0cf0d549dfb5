#pragma once

#include <random>

#include "rules/Rules.h"

namespace tiravel::rules::testing {

// A match of `seats` seats at places 0..seats-1 (two seats face each other), the first seat to begin.
inline MatchState FreshMatch(Mode mode, int seats) {
    static constexpr std::array<int, kMaxSeats> kFacing{0, 2, 1, 3};
    static constexpr std::array<int, kMaxSeats> kAround{0, 1, 2, 3};
    static constexpr std::array<bool, kMaxSeats> kComputers{true, true, true, true};
    const auto count = static_cast<std::size_t>(seats);
    const auto& places = seats == 2 ? kFacing : kAround;
    return NewMatch({mode,
                     std::span<const int>(places.data(), count),
                     std::span<const bool>(kComputers.data(), count),
                     0,
                     {},
                     {}});
}

// Plays a match on the core to its end (or a stalemate, or `maxTurns`) with random rolls. Every seat
// chooses as the computer does, or at random among the movable pawns when `randomChoices`. `moved` is
// told the state and the result after every move. Returns the turns played.
template <class Moved>
int PlayRandomMatch(MatchState& state, std::mt19937& random, bool randomChoices, Moved&& moved,
                    int maxTurns = 10000) {
    std::uniform_int_distribution<int> dice(1, kDiceFaces);
    BeginTurn(state, state.current);
    for (int turns = 1; turns <= maxTurns; ++turns) {
        if (Stalemate(state)) {
            return turns;
        }
        for (bool rollsAgain = true; rollsAgain;) {
            const int roll = dice(random);
            const RollResult rolled = Roll(state, roll);
            if (rolled.outcome != RollOutcome::Choose) {
                break;
            }
            const int pawn = randomChoices
                                 ? rolled.movable.pawns[std::uniform_int_distribution<std::size_t>(
                                       0, static_cast<std::size_t>(rolled.movable.count - 1))(random)]
                                 : ChooseComputerMove(state, rolled.movable, roll).pawn;
            const MoveResult result = ApplyMove(state, pawn, roll);
            moved(state, result);
            if (result.after == AfterMove::MatchOver) {
                return turns;
            }
            rollsAgain = result.after == AfterMove::AnotherRoll;
        }
        PassTurn(state);
    }
    return maxTurns;
}

}  // namespace tiravel::rules::testing
