/*
 * Checks Stalemate::NoPawnCanMove on positions put directly on a two-seat board. The parameterised
 * test places the pairs first and the remaining pawns after them, then hands both seats'
 * PlayerObjects from the GameManager to the verdict; the last test sweeps one Classic seat along
 * its path. No dice are rolled and no time is advanced, so a case is described fully by its mode,
 * pawns and pairs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ludo/LudoPathObjectController.h"
#include "ludo/LudoPawnController.h"
#include "ludo/Stalemate.h"
#include "tests/ludo/LudoTable.h"

namespace tiravel::testing {
namespace {

// A position of a two-seat match: where each seat's four pawns stand, and which pawns of a seat stand
// together as pairs (Master only).
struct Position {
    const char* name;
    MyGameMode mode;
    // Indexed by seat, then by pawn; kYard leaves the pawn where a new table has it.
    std::vector<std::vector<int>> pawns;
    // Indexed by seat like `pawns`, but may be empty or shorter: a seat without an entry has no
    // pairs. Both pawns of a pair need the same position in `pawns`, because only the first one's
    // is read.
    std::vector<std::vector<std::pair<int, int>>> pairs;
    bool stalemate;
};

class StalemateVerdict : public ::testing::TestWithParam<Position> {};

TEST_P(StalemateVerdict, ComesExactlyWhenNoPawnOfAnySeatCanMoveWithAnyRoll) {
    const Position& position = GetParam();
    LudoTable table(TableOptions::Of({"A", "B_BOT"}, "A", position.mode));
    std::vector<const PlayerObject*> seats;
    for (int seat = 0; seat < 2; ++seat) {
        const auto s = static_cast<std::size_t>(seat);
        // Marks the pawns PutPair has placed, so that the loop below does not put them a second
        // time as single ones.
        std::vector<bool> placed(4, false);
        if (s < position.pairs.size()) {
            for (const auto& [first, second] : position.pairs[s]) {
                table.PutPair(seat, first, second, position.pawns[s][static_cast<std::size_t>(first)]);
                placed[static_cast<std::size_t>(first)] = placed[static_cast<std::size_t>(second)] = true;
            }
        }
        for (int pawn = 0; pawn < 4; ++pawn) {
            const int at = position.pawns[s][static_cast<std::size_t>(pawn)];
            if (!placed[static_cast<std::size_t>(pawn)] && at != kYard) {
                table.Put(seat, pawn, at);
            }
        }
        // Borrowed pointers: the GameManager's seat list keeps the objects, and the table must
        // outlive their use.
        seats.push_back(GameManager::Instance().playerObjects[s].get());
    }
    EXPECT_EQ(Stalemate::NoPawnCanMove(seats), position.stalemate) << table.Positions();
}

// With the home lock closed, one step further is N - 6, which the lock refuses, so no roll moves a
// pawn from here in Quick or Master.
const int kLocked = N - 7;  // the last square before the home stretch

// In Quick a pawn at N - 8 still has a 1 to N - 7, and a yard pawn has the six, so either one
// breaks the stalemate. In Master the pair at N - 8 is stuck: a 2 would land it on its own seat's
// pair at N - 7, a 4 would take it to the locked N - 6. The single pawn at N - 10 can still step
// to N - 9.
INSTANTIATE_TEST_SUITE_P(
    Positions, StalemateVerdict,
    ::testing::Values(Position{"QuickEveryPawnAtTheHomeLock",
                               MyGameMode::Quick,
                               {{kLocked, kLocked, kLocked, kLocked}, {kLocked, kLocked, kLocked, kLocked}},
                               {},
                               true},
                      Position{"QuickOnePawnOneSquareShortOfIt",
                               MyGameMode::Quick,
                               {{kLocked, kLocked, kLocked, N - 8}, {kLocked, kLocked, kLocked, kLocked}},
                               {},
                               false},
                      Position{"QuickAPawnInTheYard",
                               MyGameMode::Quick,
                               {{kLocked, kLocked, kLocked, kYard}, {kLocked, kLocked, kLocked, kLocked}},
                               {},
                               false},
                      Position{"MasterTwoPairsBlockingEachOtherBeforeTheLock",
                               MyGameMode::Master,
                               {{kLocked, kLocked, N - 8, N - 8}, {kLocked, kLocked, N - 8, N - 8}},
                               {{{0, 1}, {2, 3}}, {{0, 1}, {2, 3}}},
                               true},
                      Position{"MasterASinglePawnBehindThePairsStillWalks",
                               MyGameMode::Master,
                               {{kLocked, kLocked, N - 8, N - 8}, {kLocked, kLocked, N - 8, N - 10}},
                               {{{0, 1}, {2, 3}}, {{0, 1}}},
                               false},
                      Position{"ClassicEveryPawnAtTheSameSquares",
                               MyGameMode::Classic,
                               {{kLocked, kLocked, kLocked, kLocked}, {kLocked, kLocked, kLocked, kLocked}},
                               {},
                               false},
                      Position{"ClassicEveryPawnOneShortOfHome",
                               MyGameMode::Classic,
                               {{N - 2, N - 2, N - 2, N - 2}, {N - 2, N - 2, N - 2, N - 2}},
                               {},
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

// Classic has neither the home lock nor blockades: a pawn on the board can always step one square
// towards home, and a pawn in the yard enters with a six. So no position of Classic is ever a stalemate.
TEST(StalemateVerdict, NeverComesInClassicWhereverThePawnsStand) {
    LudoTable table(TableOptions::Of({"A", "B_BOT"}, "A", MyGameMode::Classic));
    const PlayerObject* seat = GameManager::Instance().playerObjects[0].get();
    // Ends at N - 2, the last square with a step left; a pawn at home, N - 1, has none.
    for (int position = 0; position < N - 1; ++position) {
        for (int pawn = 0; pawn < 4; ++pawn) {
            table.Put(0, pawn, position);
        }
        // Only seat 0 is passed, as a pointer and a count of one. The other seat's pawns are in
        // the yard and could enter with a six, so including them would make the verdict false
        // whatever seat 0 can do.
        EXPECT_FALSE(Stalemate::NoPawnCanMove({&seat, 1})) << "every pawn at " << position;
    }
}

}  // namespace
}  // namespace tiravel::testing
