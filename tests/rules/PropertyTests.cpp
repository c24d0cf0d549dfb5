// Many random matches on the core, every mode and seat count, with the board checked after every move.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>

#include "RandomMatch.h"

namespace tiravel::rules {
namespace {

// Plays many random matches and checks after every move that the board still agrees with itself.
// PlayRandomMatch drives each match and hands the state and the move's result to a callback, which
// runs BrokenInvariant and keeps the first message it gets. BrokenInvariant compares the two
// records of where pawns stand, the list on each square and the position in each pawn, and returns
// a text naming the first mismatch. Once a match stops, it must either be a stalemate or have
// given every seat exactly one place.
std::string Pawn(int seat, int pawn) {
    return "seat " + std::to_string(seat) + " pawn " + std::to_string(pawn);
}

// The first broken invariant of the board, or "".
std::string BrokenInvariant(const MatchState& state) {
    // Counted from the squares' lists and compared at the end with onBoard, which is counted from
    // the pawns.
    int onSquares = 0;
    for (int id = 0; id < kSquareCount; ++id) {
        const SquarePawns& square = state.Square(id);
        // Tested before the list is walked, so a bad count is reported instead of being used as a
        // length.
        if (square.count < 0 || square.count > kSquareCapacity) {
            return "square " + std::to_string(id) + " holds " + std::to_string(square.count);
        }
        onSquares += square.count;
        for (const PawnId pawn : square.Standing()) {
            // This checks from square to pawn; the seat loop below checks from pawn to square.
            // Either one alone would miss a pawn that moved while only one of the two records was
            // updated.
            if (SquareAt(state, pawn.seat, state.Pawn(pawn.seat, pawn.pawn).position) != id) {
                return Pawn(pawn.seat, pawn.pawn) + " is listed on square " + std::to_string(id) +
                       " but stands elsewhere";
            }
            // Comparing with the first pawn is enough: if all the others share its seat, the
            // square holds one seat only.
            if (state.mode == Mode::Master && !IsProtectedSquare(id) && pawn.seat != square.pawns[0].seat) {
                return "two seats share the unprotected square " + std::to_string(id) + " in Master";
            }
        }
    }
    int onBoard = 0;
    for (int seat = 0; seat < state.seatCount; ++seat) {
        int home = 0;
        for (int pawn = 0; pawn < kPawnsPerSeat; ++pawn) {
            const PawnState& self = state.Pawn(seat, pawn);
            if (self.position < kYard || self.position > kHomePosition) {
                return Pawn(seat, pawn) + " is off its path";
            }
            home += self.position == kHomePosition ? 1 : 0;
            if (self.position == kYard) {
                if (self.partner != kNoPawn) {
                    return Pawn(seat, pawn) + " is paired in its yard";
                }
                // A yard pawn stands on no square, so it is left out of onBoard and of the list
                // check.
                continue;
            }
            // Pawns at home count too, because they stay listed on their home square.
            ++onBoard;
            const auto standing = state.Square(SquareAt(state, seat, self.position)).Standing();
            // A count of zero means the pawn was lost from its square, and two means it was added
            // twice.
            if (std::count(standing.begin(), standing.end(),
                           PawnId{static_cast<std::int8_t>(seat), static_cast<std::int8_t>(pawn)}) != 1) {
                return Pawn(seat, pawn) + " is not listed once on its square";
            }
            if (self.partner != kNoPawn) {
                const PawnState& partner = state.Pawn(seat, self.partner);
                // Equal mainInPair flags mean that both pawns or neither is the main one; a pair
                // needs exactly one. The link must also point back, or one pawn would move as a
                // pair and the other alone.
                if (state.mode != Mode::Master || partner.partner != pawn ||
                    partner.position != self.position || partner.mainInPair == self.mainInPair ||
                    IsProtectedSquare(SquareAt(state, seat, self.position))) {
                    return Pawn(seat, pawn) + " has a pair link that is not mutual on one unprotected square";
                }
            }
        }
        if (home != state.Seat(seat).finishedPawns) {
            return "seat " + std::to_string(seat) + " counts " +
                   std::to_string(state.Seat(seat).finishedPawns) + " pawns home of " + std::to_string(home);
        }
    }
    // Catches entries that the seat loop never looks up, such as a pawn listed under a seat number
    // the match does not have.
    if (onSquares != onBoard) {
        return std::to_string(onSquares) + " pawns on the squares, " + std::to_string(onBoard) +
               " on the board";
    }
    return "";
}

struct Variant {
    Mode mode;
    int seats;
    bool randomChoices;
};

class RandomMatches : public ::testing::TestWithParam<Variant> {};

TEST_P(RandomMatches, KeepEveryPawnAccountedForAndEndWithEverySeatPlaced) {
    const Variant variant = GetParam();
    // The seed depends only on the variant, so a failure repeats on the next run. One generator
    // serves all 60 matches, so a later match can be reached only by playing those before it.
    std::mt19937 random(20270104u + static_cast<unsigned>(variant.seats) * 7u +
                        static_cast<unsigned>(variant.mode));
    int stalemates = 0;
    for (int match = 0; match < 60; ++match) {
        MatchState state = testing::FreshMatch(variant.mode, variant.seats);
        std::string broken;
        int moves = 0;
        testing::PlayRandomMatch(state, random, variant.randomChoices,
                                 [&](const MatchState& now, const MoveResult& result) {
                                     ++moves;
                                     // The driver picks from the movable pawns, so a refusal means
                                     // that the list and the move itself disagree about the rules.
                                     if (broken.empty() && result.after == AfterMove::Refused) {
                                         broken = "a movable pawn was refused";
                                     }
                                     if (broken.empty()) {
                                         broken = BrokenInvariant(now);
                                     }
                                 });
        ASSERT_EQ(broken, "") << "match " << match << " after move " << moves;
        // In a stalemate some seats can never finish, so the checks on places are skipped for that
        // match.
        if (Stalemate(state)) {
            ++stalemates;
            continue;
        }
        // No seat leaves in these matches, so the places must run up to the number of seats.
        ASSERT_EQ(state.placeCount, state.seatCount) << "match " << match << " did not end";
        std::array<int, kMaxSeats> timesPlaced{};
        for (std::size_t place = 0;
             place < state.places.size() && place < static_cast<std::size_t>(state.placeCount); ++place) {
            // With four seats, places 2, 0, 3, 1 give each seat a tally of one; 2, 0, 2, 1 would
            // give seat 2 two and seat 3 none. An index outside the array makes at() throw, which
            // fails the test.
            ++timesPlaced.at(static_cast<std::size_t>(state.places[place]));
        }
        for (int seat = 0; seat < state.seatCount; ++seat) {
            EXPECT_EQ(timesPlaced.at(static_cast<std::size_t>(seat)), 1)
                << "match " << match << ": places are no permutation";
        }
    }
    // At least one match must get as far as the place checks, or the test would say nothing about
    // them.
    EXPECT_LT(stalemates, 60);
}

// Each mode runs with two and with four seats. The two Master variants with four seats differ only
// in randomChoices and start from the same seed.
INSTANTIATE_TEST_SUITE_P(EveryModeAndSeatCount, RandomMatches,
                         ::testing::Values(Variant{Mode::Classic, 2, false}, Variant{Mode::Classic, 4, true},
                                           Variant{Mode::Master, 2, true}, Variant{Mode::Master, 4, false},
                                           Variant{Mode::Master, 4, true}, Variant{Mode::Quick, 2, false},
                                           Variant{Mode::Quick, 4, true}));

}  // namespace
}  // namespace tiravel::rules
