/*
 * Checks which rolls a pawn or a pair may move by, without walking anything. The first suite sets
 * up one position per case on a fresh two-seat table and asks CheckIfCanMove; the second puts
 * pairs on a four-seat Master board and asks CanMove for seats 0 to 3. Blockade positions are
 * named as track squares and translated by PositionOf, because each seat counts positions along
 * its own path.
 */
#include <gtest/gtest.h>

#include "ludo/LudoPathObjectController.h"
#include "ludo/LudoPawnController.h"
#include "tests/ludo/LudoTable.h"

namespace tiravel::testing {
namespace {

struct MoveCase {
    const char* name;
    MyGameMode mode;
    // Opens seat 0's home lock before the question is asked; the Classic cases leave it false and
    // can still reach home.
    bool canEnterHome;
    int position;
    // Puts pawns 0 and 1 on the position together; the question then goes to pawn 1, which arrived
    // last.
    bool pair;
    int roll;
    bool movable;
};

class MoveRule : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveRule, AdmitsOnlyTheMovesOfTheRule) {
    const MoveCase& c = GetParam();
    LudoTable table(TableOptions::Of({"A", "B_BOT"}, "A", c.mode));
    if (c.pair) {
        table.PutPair(0, 0, 1, c.position);
    } else if (c.position != kYard) {
        table.Put(0, 0, c.position);
    }
    table.LetEnterHome(0, c.canEnterHome);
    LudoPawnController& pawn = table.Pawn(0, c.pair ? 1 : 0);

    EXPECT_EQ(pawn.CheckIfCanMove(c.roll), c.movable);
    // CheckIfCanMove also sets the highlight, so it has to be read after the call above.
    EXPECT_EQ(pawn.highlight->activeSelf(), c.movable) << "a movable pawn of the local human is highlighted";
}

// Home is N - 1, so from N - 4 a 3 arrives and a 4 would reach N. The closed lock admits N - 7 and
// refuses N - 6: from N - 8 a 1 passes and a 2 does not. A pair halves the roll, so a 6 takes it
// from N - 4 to N - 1, but from N - 3 it would reach N.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveRule,
    ::testing::Values(
        MoveCase{"YardSixEnters", MyGameMode::Classic, false, kYard, false, 6, true},
        MoveCase{"YardOneStays", MyGameMode::Classic, false, kYard, false, 1, false},
        MoveCase{"YardFiveStays", MyGameMode::Classic, false, kYard, false, 5, false},
        MoveCase{"FourBeforeHomeWithThreeArrives", MyGameMode::Classic, false, N - 4, false, 3, true},
        MoveCase{"FourBeforeHomeWithFourOvershoots", MyGameMode::Classic, false, N - 4, false, 4, false},
        MoveCase{"FourBeforeHomeWithSixOvershoots", MyGameMode::Classic, false, N - 4, false, 6, false},
        MoveCase{"HomeNeverMoves", MyGameMode::Classic, false, N - 1, false, 1, false},
        MoveCase{"LockedUpToNMinus7", MyGameMode::Master, false, N - 8, false, 1, true},
        MoveCase{"LockedFromNMinus6", MyGameMode::Master, false, N - 8, false, 2, false},
        MoveCase{"LockLiftedByACapture", MyGameMode::Master, true, N - 8, false, 2, true},
        MoveCase{"QuickIsLockedToo", MyGameMode::Quick, false, N - 3, false, 1, false},
        MoveCase{"ClassicHasNoLock", MyGameMode::Classic, false, N - 8, false, 6, true},
        MoveCase{"PairNeedsAnEvenRoll", MyGameMode::Master, false, 10, true, 3, false},
        MoveCase{"PairMovesHalfTheRoll", MyGameMode::Master, true, N - 4, true, 6, true},
        MoveCase{"PairOvershootsWithHalfTheRoll", MyGameMode::Master, true, N - 3, true, 6, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A blockade (two pawns of which the oldest is in a pair) on track square 5; every seat tries it.
class Blockade : public ::testing::TestWithParam<int> {
  protected:
    static constexpr int kBlockadeSquare = 5;
    LudoTable table{TableOptions::Of({"A", "B_BOT", "C_BOT", "D_BOT"}, "A", MyGameMode::Master)};
    const int owner = 1;
};

TEST_P(Blockade, StopsSinglePawnsOfEverySeatAsPassageAndTarget) {
    const int mover = GetParam();
    const int pairOwner = mover == owner ? 0 : owner;  // the pair is never made of the mover's own pawns here
    table.PutPair(pairOwner, 0, 1, table.PositionOf(pairOwner, kBlockadeSquare));
    table.Put(mover, 2, table.PositionOf(mover, 3));
    LudoPawnController& single = table.Pawn(mover, 2);

    // From square 3 a 1 stops on 4, a 2 would land on the pair at 5 and a 4 would end on 7.
    EXPECT_TRUE(single.CanMove(1)) << "up to the blockade";
    EXPECT_FALSE(single.CanMove(2)) << "onto the blockade";
    EXPECT_FALSE(single.CanMove(4)) << "past the blockade";
}

TEST_P(Blockade, StopsTheOwnersOwnSinglePawns) {
    const int seat = GetParam();
    table.PutPair(seat, 0, 1, table.PositionOf(seat, kBlockadeSquare));
    table.Put(seat, 2, table.PositionOf(seat, 3));
    EXPECT_FALSE(table.Pawn(seat, 2).CanMove(2));
    EXPECT_FALSE(table.Pawn(seat, 2).CanMove(4));
}

TEST_P(Blockade, LetsAPairLandOnAnotherSeatsPairButNeverPassIt) {
    const int mover = GetParam();
    const int other = (mover + 1) % 4;
    table.PutPair(other, 0, 1, table.PositionOf(other, kBlockadeSquare));
    table.PutPair(mover, 2, 3, table.PositionOf(mover, 3));
    LudoPawnController& pair = table.Pawn(mover, 3);
    // A 4 gives 3 + 2 = 5, the blockade itself; a 6 gives 3 + 3 = 6, beyond it.
    EXPECT_TRUE(pair.CanMove(4)) << "two squares each, onto the other seat's pair";
    EXPECT_FALSE(pair.CanMove(6)) << "three squares each, past it";
}

TEST_P(Blockade, KeepsAPairOffItsOwnSeatsPair) {
    const int seat = GetParam();
    table.PutPair(seat, 0, 1, table.PositionOf(seat, kBlockadeSquare));
    table.PutPair(seat, 2, 3, table.PositionOf(seat, 3));
    // The same rolls as against another seat's pair, but here landing on square 5 is refused too.
    EXPECT_FALSE(table.Pawn(seat, 3).CanMove(4));
    EXPECT_FALSE(table.Pawn(seat, 3).CanMove(6));
}

INSTANTIATE_TEST_SUITE_P(EverySeat, Blockade, ::testing::Values(0, 1, 2, 3));

}  // namespace
}  // namespace tiravel::testing
