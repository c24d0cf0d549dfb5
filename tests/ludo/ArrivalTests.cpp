/*
 * Checks what follows when a pawn or a pair ends its walk: captures, pairs forming and splitting,
 * a further roll, the end of the turn and reaching home. It also checks how pawns sharing a square
 * are spread and how long a walk lasts. Positions are set directly on a LudoTable, then the roll
 * is forced and the clock advanced by hand, so a check falls just before or just after a known
 * moment.
 */
#include <gtest/gtest.h>

#include "ludo/GameDiceController.h"
#include "ludo/LudoGameController.h"
#include "ludo/LudoPathObjectController.h"
#include "ludo/LudoPawnController.h"
#include "platform/Button.h"
#include "tests/ludo/LudoTable.h"

namespace tiravel::testing {
namespace {

// Seconds a walking pawn takes per square. The clock is stopped a hundredth or two of a second to
// either side of a multiple of it, not at the moment of arrival itself.
constexpr double kStep = 0.13;

// The local human (seat 0) moves; `roll` is never a six, so any further roll comes from the arrival.
class Arrival : public ::testing::Test {
  protected:
    // Ids are sorted into seats, so A gets seat 0 and is the local player. With passTurns off,
    // SendFinishTurn only counts its call, and the state after the arrival stays on the table for
    // the checks.
    void Start(MyGameMode mode, std::vector<std::string> ids = {"A", "B_BOT"}) {
        table = std::make_unique<LudoTable>(TableOptions::Of(std::move(ids), "A", mode));
        table->flow->passTurns = false;
    }
    // The human's turn begins, he rolls and his only movable pawn (or pair) walks; then the arrival.
    void RollAndWalk(int roll, int squares) {
        table->GiveTurnTo(0);
        table->RollAsLocalHuman(roll);
        // For a pair, squares is half the roll: a 4 walks two squares, so 2 x 0.13 + 0.02 = 0.28 s
        // is just past the arrival.
        table->driver.Advance(kStep * squares + 0.02);
    }
    bool RollsAgain() const { return table->Dice(0).button->interactable; }
    bool InYard(int seat, int pawn) const { return table->Pawn(seat, pawn).currentPosition == kYard; }

    std::unique_ptr<LudoTable> table;
};

TEST_F(Arrival, ASinglePawnCapturesALoneOpponentAndRollsAgainEvenOnALastRoll) {
    Start(MyGameMode::Master);
    // A position counts along a seat's own path, so square 5 is looked up in seat 1's path. Seat 0
    // reaches the same square from 3 with a 2.
    table->Put(1, 0, table->PositionOf(1, 5));
    table->Put(0, 0, 3);
    RollAndWalk(2, 2);

    EXPECT_TRUE(InYard(1, 0));
    EXPECT_EQ(table->SquareOf(0, 5).PawnCount(), 1);
    EXPECT_TRUE(GameManager::Instance().playerObjects[0]->canEnterHome);
    EXPECT_FALSE(table->board.homeLocks[0]->activeSelf()) << "the capturer's home lock is lifted";
    // With two seats the opponent is placed at slot 2, not 1, so that is the index of his lock.
    EXPECT_TRUE(table->board.homeLocks[2]->activeSelf()) << "the other seat's stays";
    EXPECT_TRUE(RollsAgain());
    table->driver.Advance(2.0);
    EXPECT_EQ(table->flow->finishTurnCalls, 0) << "the turn goes on";
}

TEST_F(Arrival, InClassicTwoPawnsOfOneOpponentAreSafeAndTheTurnEnds) {
    Start(MyGameMode::Classic);
    table->Put(1, 0, table->PositionOf(1, 5));
    table->Put(1, 1, table->PositionOf(1, 5));
    table->Put(0, 0, 3);
    RollAndWalk(2, 2);

    EXPECT_FALSE(InYard(1, 0));
    EXPECT_FALSE(InYard(1, 1));
    EXPECT_EQ(table->SquareOf(0, 5).PawnCount(), 3);
    EXPECT_FALSE(RollsAgain());
    // 0.9 s and then 0.2 s more put one check on each side of the 1.0 s delay.
    table->driver.Advance(0.9);
    EXPECT_EQ(table->flow->finishTurnCalls, 0);
    table->driver.Advance(0.2);
    EXPECT_EQ(table->flow->finishTurnCalls, 1) << "1.0 s after the arrival";
}

TEST_F(Arrival, InMasterAPairLandingOnAnOpponentsPairCapturesBoth) {
    Start(MyGameMode::Master);
    table->PutPair(1, 0, 1, table->PositionOf(1, 5));
    table->PutPair(0, 2, 3, 3);
    RollAndWalk(4, 2);  // forced: the pair moves two squares each, without a tap

    EXPECT_TRUE(InYard(1, 0));
    EXPECT_TRUE(InYard(1, 1));
    EXPECT_FALSE(table->Pawn(1, 0).InPair());
    EXPECT_EQ(table->Pawn(0, 2).currentPosition, 5);
    EXPECT_EQ(table->Pawn(0, 3).currentPosition, 5);
    EXPECT_TRUE(table->Pawn(0, 3).InPair()) << "the mover's pair stays a pair";
    EXPECT_EQ(table->SquareOf(0, 5).PawnCount(), 2);
    EXPECT_TRUE(RollsAgain());
    // The yard position holds as soon as the capture happens, but the picture is compared only
    // after 0.3 s, which leaves time for the way back.
    table->driver.Advance(0.3);
    EXPECT_EQ(table->Pawn(1, 0).transform().anchoredPosition, table->Pawn(1, 0).initPosition)
        << "back in its spot";
}

TEST_F(Arrival, InMasterTwoOwnPawnsFormAPairAndTheArrivingOneLeadsIt) {
    Start(MyGameMode::Master);
    table->Put(0, 0, 5);
    table->Put(0, 1, 3);
    // RollAndWalk does not fit here: with two movable pawns nothing walks until one is tapped, so
    // the steps are written out.
    table->GiveTurnTo(0);
    table->RollAsLocalHuman(2);
    ASSERT_TRUE(table->Pawn(0, 0).highlight->activeSelf()) << "two movable pawns: the player chooses";
    table->Pawn(0, 1).gameObject().GetComponent<Button>()->Press();
    EXPECT_FALSE(table->Pawn(0, 0).highlight->activeSelf()) << "a move clears every highlight";
    table->driver.Advance(2 * kStep + 0.02);

    LudoPawnController& older = table->Pawn(0, 0);
    LudoPawnController& arrived = table->Pawn(0, 1);
    // The tapped pawn arrives second and takes the lead, so it shows the double picture in place
    // of its single one.
    EXPECT_EQ(arrived.pawnInJoint.Get(), &older);
    EXPECT_TRUE(arrived.mainInJoint);
    EXPECT_FALSE(older.mainInJoint);
    EXPECT_TRUE(arrived.pawnTopMultiple->activeSelf());
    EXPECT_FALSE(arrived.pawnTop->activeSelf());
    EXPECT_TRUE(table->SquareOf(0, 5).HoldsBlockade());
}

TEST_F(Arrival, APairSplitsOnAProtectedSquareAndTheTurnGoesOnAsAfterAnyMove) {
    Start(MyGameMode::Master);
    table->PutPair(0, 0, 1, 6);
    RollAndWalk(4, 2);  // two each, onto the star at 8

    for (int pawn : {0, 1}) {
        LudoPawnController& single = table->Pawn(0, pawn);
        EXPECT_EQ(single.currentPosition, 8);
        EXPECT_FALSE(single.InPair());
        EXPECT_FALSE(single.mainInJoint);
        EXPECT_TRUE(single.pawnTop->activeSelf());
        EXPECT_FALSE(single.pawnTopMultiple->activeSelf());
        EXPECT_FLOAT_EQ(single.transform().localScale.x, 0.95f) << "two pawns side by side";
    }
    EXPECT_FALSE(RollsAgain());
    table->driver.Advance(1.1);
    EXPECT_EQ(table->flow->finishTurnCalls, 1);
}

// A single pawn has no protection from company, so here only the square itself can save it.
TEST_F(Arrival, NothingIsCapturedOnAProtectedSquare) {
    Start(MyGameMode::Classic);
    table->Put(1, 0, table->PositionOf(1, 8));
    table->Put(0, 0, 6);
    RollAndWalk(2, 2);
    EXPECT_FALSE(InYard(1, 0));
    EXPECT_EQ(table->SquareOf(0, 8).PawnCount(), 2);
}

// One way to reach home. The alreadyHome pawns are placed there from index 0 up, so it must be at
// most 2 with a pair and 3 without, or the pawn that is to walk would already be home.
struct FinishCase {
    const char* name;
    MyGameMode mode;
    int alreadyHome;
    bool pair;
    int expectedFinished;
    bool finishesTheSeat;
};

class Finishing : public Arrival, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(Finishing, CountsEveryPawnThatArrivesAndFinishesAsTheModeSays) {
    const FinishCase& c = GetParam();
    Start(c.mode);
    // Quick and Master ask for a capture before home opens, and none happens here, so the way in
    // is opened by hand.
    table->LetEnterHome(0, true);
    for (int pawn = 0; pawn < c.alreadyHome; ++pawn) {
        table->Put(0, pawn, N - 1);
    }
    if (c.pair) {
        // Both branches end on N - 1: N - 3 plus half of 4 for the pair, N - 2 plus 1 for the
        // single pawn.
        table->PutPair(0, 2, 3, N - 3);
        RollAndWalk(4, 2);
    } else {
        table->Put(0, 3, N - 2);
        RollAndWalk(1, 1);
    }

    EXPECT_EQ(GameManager::Instance().playerObjects[0]->finishedPawns, c.expectedFinished);
    EXPECT_FALSE(table->Pawn(0, 3).InPair()) << "home is protected: a pair arriving there splits";
    EXPECT_EQ(table->flow->finishedSeats, c.finishesTheSeat ? std::vector<int>{0} : std::vector<int>{});
    EXPECT_EQ(RollsAgain(), !c.finishesTheSeat) << "reaching home rolls again unless the seat is done";
}

// Quick is over with the first pawn home, while Classic and Master need all four.
INSTANTIATE_TEST_SUITE_P(
    Cases, Finishing,
    ::testing::Values(FinishCase{"ClassicFirstPawn", MyGameMode::Classic, 0, false, 1, false},
                      FinishCase{"ClassicFourthPawn", MyGameMode::Classic, 3, false, 4, true},
                      FinishCase{"QuickFirstPawn", MyGameMode::Quick, 0, false, 1, true},
                      FinishCase{"MasterPairCountsTwo", MyGameMode::Master, 0, true, 2, false},
                      FinishCase{"MasterPairFinishes", MyGameMode::Master, 2, true, 4, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct PileCase {
    const char* name;
    // Arrival order on the square: true for a pawn of the local player.
    std::vector<bool> arrivals;
    // x offsets from the square's centre by arrival, and the scale of them all.
    std::vector<float> offsets;
    float scale;
};

class Pile : public ::testing::TestWithParam<PileCase> {};

TEST_P(Pile, SpreadsThePawnsOfASquareWithTheLocalPlayersDrawnLast) {
    const PileCase& c = GetParam();
    LudoTable table(TableOptions::Of({"A", "B_BOT", "C_BOT", "D_BOT"}, "A"));
    constexpr int kSquare = 5;
    int ownPawns = 0;
    int otherPawns = 0;
    std::vector<LudoPawnController*> arrived;
    for (const bool own : c.arrivals) {
        const int seat = own ? 0 : 1;
        const int pawn = own ? ownPawns++ : otherPawns++;
        table.Put(seat, pawn, table.PositionOf(seat, kSquare));
        arrived.push_back(&table.Pawn(seat, pawn));
    }
    const Vec2 centre = BoardLayout::BoardPosition(kSquare);
    for (std::size_t i = 0; i < arrived.size(); ++i) {
        EXPECT_NEAR(arrived[i]->transform().anchoredPosition.x - centre.x, c.offsets[i], 0.01)
            << "arrival " << i;
        EXPECT_FLOAT_EQ(arrived[i]->transform().anchoredPosition.y, centre.y);
        EXPECT_FLOAT_EQ(arrived[i]->transform().localScale.x, c.scale);
        EXPECT_FLOAT_EQ(arrived[i]->transform().localScale.y, c.scale);
    }
    // Left to right is also bottom to top.
    for (std::size_t i = 0; i < arrived.size(); ++i) {
        for (std::size_t j = 0; j < arrived.size(); ++j) {
            if (c.offsets[i] < c.offsets[j]) {
                EXPECT_LT(arrived[i]->gameObject().GetSiblingIndex(),
                          arrived[j]->gameObject().GetSiblingIndex());
            }
        }
    }
}

// The expected places are 20 / count apart and centred, and each further pawn takes 0.05 off the
// scale. Four pawns stand 5 apart at -7.5, -2.5, 2.5 and 7.5 with scale 0.85. Opponents are on the
// left with their newest outermost, own pawns on the right with their newest outermost and so on
// top.
INSTANTIATE_TEST_SUITE_P(
    Cases, Pile,
    ::testing::Values(PileCase{"One", {true}, {0.0f}, 1.0f},
                      PileCase{"TwoOwnAfterAnOpponent", {false, true}, {-5.0f, 5.0f}, 0.95f},
                      PileCase{"OwnThenOpponent", {true, false}, {5.0f, -5.0f}, 0.95f},
                      PileCase{
                          "TwoOwnAndOneOpponent", {true, false, true}, {0.0f, -20.0f / 3, 20.0f / 3}, 0.9f},
                      PileCase{"FourMixed", {false, true, false, true}, {-2.5f, 2.5f, -7.5f, 7.5f}, 0.85f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PawnWalk, TakesOneStepTimePerSquareWhileHoldingItsTargetAtOnce) {
    LudoTable table(TableOptions::Of({"A", "B_BOT"}, "A"));
    table.flow->passTurns = false;
    table.Put(0, 0, 10);
    LudoPawnController& pawn = table.Pawn(0, 0);
    table.board.controller->steps = 5;
    pawn.MakeMovePC();

    EXPECT_EQ(pawn.currentPosition, 15) << "the target at once";
    EXPECT_EQ(table.SquareOf(0, 10).PawnCount(), 0) << "it has left its square";
    // 5 x 0.13 = 0.65 s: this stops at 0.64 s, and the 0.02 s below leads to 0.66 s.
    table.driver.Advance(5 * kStep - 0.01);
    EXPECT_EQ(table.SquareOf(0, 15).PawnCount(), 0) << "still walking";
    EXPECT_FLOAT_EQ(pawn.transform().localScale.x, 1.2f) << "grown while it walks";
    const Vec2 walking = pawn.transform().anchoredPosition;
    EXPECT_NE(walking, BoardLayout::BoardPosition(15));
    table.driver.Advance(0.02);
    EXPECT_EQ(table.SquareOf(0, 15).PawnCount(), 1) << "arrived after 5 x 0.13 s";
    EXPECT_EQ(pawn.transform().anchoredPosition, BoardLayout::BoardPosition(15));
    EXPECT_FLOAT_EQ(pawn.transform().localScale.x, 1.0f);
}

TEST(PawnWalk, EntersTheBoardInAQuarterSecond) {
    LudoTable table(TableOptions::Of({"A", "B_BOT"}, "A"));
    table.flow->passTurns = false;
    LudoPawnController& pawn = table.Pawn(0, 2);
    pawn.MakeMovePC();
    EXPECT_EQ(pawn.currentPosition, 0);
    EXPECT_TRUE(pawn.isOnBoard);
    // Coming out of the yard takes 0.25 s, not one step of 0.13 s, so 0.24 s and 0.26 s lie on
    // either side.
    table.driver.Advance(0.24);
    EXPECT_EQ(table.SquareOf(0, 0).PawnCount(), 0);
    table.driver.Advance(0.02);
    EXPECT_EQ(table.SquareOf(0, 0).PawnCount(), 1);
    EXPECT_EQ(pawn.transform().anchoredPosition, BoardLayout::BoardPosition(0));
}

}  // namespace
}  // namespace tiravel::testing
