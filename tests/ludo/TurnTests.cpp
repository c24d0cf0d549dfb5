/*
 * Plays single turns on a two-seat table and checks what has happened at given moments of
 * simulated time. The human tests choose each roll and tap pawns; the computer tests fix the dice
 * and delays through a written sequence, hand over the turn and only advance the clock. Between
 * them, MoveScore checks the ranking that the computer's choice rests on. Both turn fixtures
 * switch passTurns off, so the end of a turn is counted but the other seat does not start playing.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ludo/GameDiceController.h"
#include "ludo/LudoGameController.h"
#include "ludo/LudoPathObjectController.h"
#include "ludo/LudoPawnController.h"
#include "platform/Button.h"
#include "platform/Log.h"
#include "tests/ludo/LudoTable.h"

namespace tiravel::testing {
namespace {

// Seconds a pawn walks per square. Tests add a small margin such as 0.02 so that the last step is
// over when they look.
constexpr double kStep = 0.13;
// Seconds from the start of a computer seat's roll to its result, counted after the delay before
// the roll.
constexpr double kRoll = 0.5;

// The text form of a computer-player sequence: every value `value`, every delay `delay`, except the
// entries given.
std::string Sequence(int value, const char* delay, std::map<int, int> values = {},
                     std::map<int, std::string> delays = {}) {
    // The maps are taken by value because operator[] does not work on a const map. With value 1,
    // delay "2.0" and {{2, 6}} the text starts "1,1,6,1" and, after the semicolon, "2.0,2.0".
    std::string dice;
    std::string waits;
    for (int i = 0; i < 100; ++i) {
        dice += (i ? "," : "") + std::to_string(values.contains(i) ? values[i] : value);
        waits += (i ? "," : "") + (delays.contains(i) ? delays[i] : std::string(delay));
    }
    return dice + ";" + waits;
}

// ---- the local human's turn

class HumanTurn : public ::testing::Test {
  protected:
    // The table member is already built when this body runs. Passing is switched off before the
    // turn is given, so that no test sees a second seat's turn.
    HumanTurn() {
        table.flow->passTurns = false;
        table.GiveTurnTo(0);
    }
    void Tap(int pawn) { table.Pawn(0, pawn).gameObject().GetComponent<Button>()->Press(); }
    bool AnyHighlighted() {
        for (int pawn = 0; pawn < 4; ++pawn) {
            if (table.Pawn(0, pawn).highlight->activeSelf()) {
                return true;
            }
        }
        return false;
    }

    LudoTable table{TableOptions::Of({"A", "B_BOT"}, "A")};
};

TEST_F(HumanTurn, TheThirdSixForfeitsTheRollAndTheTurnEvenWithAMovablePawn) {
    table.Put(0, 0, 10);
    for (int six = 0; six < 2; ++six) {
        table.RollAsLocalHuman(6);
        // A six also lets the three yard pawns enter, so there is a choice and the pawn on the
        // board waits for the tap.
        ASSERT_TRUE(AnyHighlighted());
        Tap(0);
        table.driver.Advance(6 * kStep + 0.02);
        ASSERT_TRUE(table.Dice(0).button->interactable) << "a six rolls again";
    }
    table.RollAsLocalHuman(6);
    EXPECT_FALSE(AnyHighlighted()) << "the third six highlights nothing";
    EXPECT_EQ(table.board.controller->SixStepsCount(), 3);
    // The two advances straddle the 1.0 s limit: nothing at 0.9 s, the call by 1.1 s.
    table.driver.Advance(0.9);
    EXPECT_EQ(table.flow->finishTurnCalls, 0);
    table.driver.Advance(0.2);
    EXPECT_EQ(table.flow->finishTurnCalls, 1) << "the turn passes 1.0 s after the roll";
    // 10 + 6 + 6 = 22; a third move would have given 28.
    EXPECT_EQ(table.Pawn(0, 0).currentPosition, 22) << "only the first two sixes moved";
}

TEST_F(HumanTurn, AnotherRollAfterASixResetsTheCountAndEndsTheTurnAfterTheMove) {
    table.Put(0, 0, 10);
    table.RollAsLocalHuman(6);
    Tap(0);
    table.driver.Advance(6 * kStep + 0.02);
    // The yard pawns need a six, so a 4 leaves pawn 0 as the one candidate, and no tap is needed:
    // 10 + 6 + 4 = 20.
    table.RollAsLocalHuman(4);  // the only movable pawn walks by itself
    EXPECT_EQ(table.board.controller->SixStepsCount(), 0);
    table.driver.Advance(4 * kStep + 0.02);
    EXPECT_EQ(table.Pawn(0, 0).currentPosition, 20);
    EXPECT_FALSE(table.Dice(0).button->interactable);
    table.driver.Advance(1.0);
    EXPECT_EQ(table.flow->finishTurnCalls, 1);
}

TEST_F(HumanTurn, NoMovablePawnEndsTheTurnAfterOneSecondWithTheClockPaused) {
    table.RollAsLocalHuman(5);
    // The pauses are read before time advances, so they belong to the roll and the choice, not to
    // the end of the turn.
    const int pausesAfterRoll = table.flow->pauses;
    EXPECT_GE(pausesAfterRoll, 2) << "paused by the roll and again by the empty choice";
    table.driver.Advance(0.95);
    EXPECT_EQ(table.flow->finishTurnCalls, 0);
    EXPECT_EQ(table.flow->restarts, 2) << "the result and the choice restart it, nothing after";
    table.driver.Advance(0.1);
    EXPECT_EQ(table.flow->finishTurnCalls, 1);
}

TEST_F(HumanTurn, ASixWithEveryPawnInTheYardWaitsForTheChoice) {
    table.RollAsLocalHuman(6);
    // Despite its name, botPawns holds the movable pawns of a human's turn too; here all four can
    // enter.
    EXPECT_EQ(table.board.controller->botPawns.size(), 4u);
    table.driver.Advance(3.0);
    EXPECT_EQ(table.Pawn(0, 0).currentPosition, -1) << "a human chooses by tapping";
    Tap(2);
    // No time is advanced after the tap: currentPosition changes when the move starts, not when
    // the pawn has finished walking.
    EXPECT_EQ(table.Pawn(0, 2).currentPosition, 0);
}

// ---- the computer player

struct ScoreCase {
    const char* name;
    MyGameMode mode;
    int position;  // -1: the yard
    int roll;
    // Another pawn on the target square: 0 none, 1 of the same seat, 2 of another seat.
    int occupant;
    // Pawns 0 and 1 stand together and each moves half the roll.
    bool pair;
    // Given to LetEnterHome; in Quick it also changes the score of an otherwise plain move, as
    // QuickAfterACapture shows.
    bool capturedBefore;
    int score;
};

class MoveScore : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(MoveScore, RanksTheMoveAsTheComputerPlayerDoes) {
    const ScoreCase& c = GetParam();
    LudoTable table(TableOptions::Of({"A", "B_BOT"}, "A", c.mode));
    const int bot = table.SeatOf("B_BOT");
    table.GiveTurnTo(bot);
    table.LetEnterHome(bot, c.capturedBefore);
    if (c.pair) {
        table.PutPair(bot, 0, 1, c.position);
    } else if (c.position >= 0) {
        table.Put(bot, 1, c.position);
    }
    // The square the scored pawn would reach, on the computer seat's path. The yard cases have no
    // occupant, so their value here is not used.
    const int target = c.position + (c.pair ? c.roll / 2 : c.roll);
    if (c.occupant == 1) {
        table.Put(bot, 2, target);
    } else if (c.occupant == 2) {
        // The opponent counts positions along its own path, so the target goes through the board
        // square's id to become a position of seat 0.
        table.Put(0, 0, table.PositionOf(0, table.SquareOf(bot, target).squareId));
    }
    EXPECT_EQ(table.Pawn(bot, 1).GetMoveScore(c.roll), c.score);
}

// The cases also fix which reason wins. From 2 a six reaches the protected square 8, where an own
// pawn stands, and scores 400, not the 700 for joining. Leaving 8 with a 2 costs 100, while 1 to 3
// touches nothing special and scores 0. Home counts 1000 for a single pawn, N - 4 + 3, and for a
// pair, N - 3 + 4 / 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveScore,
    ::testing::Values(ScoreCase{"EnterWithSix", MyGameMode::Classic, -1, 6, 0, false, false, 300},
                      ScoreCase{"YardOtherwise", MyGameMode::Classic, -1, 3, 0, false, false, 0},
                      ScoreCase{"QuickAfterACapture", MyGameMode::Quick, 10, 3, 0, false, true, 500},
                      ScoreCase{"Home", MyGameMode::Classic, N - 4, 3, 0, false, false, 1000},
                      ScoreCase{"PairHomeWithHalfTheRoll", MyGameMode::Master, N - 3, 4, 0, true, true, 1000},
                      ScoreCase{"OntoAProtectedSquare", MyGameMode::Classic, 5, 3, 0, false, false, 400},
                      ScoreCase{"JoinOwnPawn", MyGameMode::Classic, 1, 3, 1, false, false, 700},
                      ScoreCase{"OntoAnOpponent", MyGameMode::Classic, 1, 3, 2, false, false, 500},
                      ScoreCase{"ProtectedBeforeOwnPawn", MyGameMode::Classic, 2, 6, 1, false, false, 400},
                      ScoreCase{"AwayFromAProtectedSquare", MyGameMode::Classic, 8, 2, 0, false, false, -100},
                      ScoreCase{"Ordinary", MyGameMode::Classic, 1, 2, 0, false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class ComputerTurn : public ::testing::Test {
  protected:
    // Has to be the first call of each test: the table is null until then, because every test
    // needs its own sequence and some their own mode.
    void Start(std::string sequence, MyGameMode mode = MyGameMode::Classic) {
        table = std::make_unique<LudoTable>(TableOptions::Of({"A", "B_BOT"}, "A", mode, sequence));
        table->flow->passTurns = false;
        bot = table->SeatOf("B_BOT");
    }
    LudoPawnController& Pawn(int pawn) const { return table->Pawn(bot, pawn); }

    std::unique_ptr<LudoTable> table;
    int bot = 1;
};

TEST_F(ComputerTurn, EqualScoresGoToTheFirstPawnInSeatOrderAfterOneThinkingDelay) {
    Start(Sequence(3, "2.0"));
    table->Put(bot, 1, 1);
    table->Put(bot, 2, 20);
    table->GiveTurnTo(bot);
    // 2.0 s before the roll, 0.5 s of rolling and 2.0 s of thinking put the move at 4.5 s. The
    // checks stand at 4.4 s and 4.6 s.
    table->driver.Advance(2.0 + kRoll + 1.9);
    EXPECT_EQ(Pawn(1).currentPosition, 1) << "still thinking";
    table->driver.Advance(0.2);
    EXPECT_EQ(Pawn(1).currentPosition, 4);
    EXPECT_EQ(Pawn(2).currentPosition, 20);
    EXPECT_EQ(table->board.controller->botCounter(), 2) << "the roll and the choice each took an entry";
    EXPECT_FALSE(Pawn(1).highlight->activeSelf()) << "computer pawns are never highlighted";
}

TEST_F(ComputerTurn, ASingleMovablePawnMovesAtOnceWithoutAThinkingDelay) {
    Start(Sequence(3, "2.0"));
    table->Put(bot, 2, 20);
    table->GiveTurnTo(bot);
    table->driver.Advance(2.0 + kRoll + 0.02);
    EXPECT_EQ(Pawn(2).currentPosition, 23);
    // One entry for the roll and none for a choice, against two in the test above.
    EXPECT_EQ(table->board.controller->botCounter(), 1);
    // Three squares of walking plus the 1.0 s wait; the 0.02 s already advanced after the move
    // began is the margin.
    table->driver.Advance(3 * kStep + 1.0);
    EXPECT_EQ(table->flow->finishTurnCalls, 1) << "its turn ends 1.0 s after the move";
}

TEST_F(ComputerTurn, APairThatCanOnlyMoveTogetherMovesAtOnceHalfTheRollEach) {
    Start(Sequence(4, "2.0"), MyGameMode::Master);
    table->PutPair(bot, 0, 1, 10);
    LogCapture log;
    table->GiveTurnTo(bot);
    table->driver.Advance(2.0 + kRoll + 0.02);
    EXPECT_EQ(Pawn(0).currentPosition, 12);
    EXPECT_EQ(Pawn(1).currentPosition, 12);
    EXPECT_EQ(table->board.controller->botCounter(), 1) << "no thinking delay";
    // The log is captured from before the turn starts, because the line is written while the move
    // is being chosen.
    EXPECT_TRUE(log.Contains("BBB")) << "the older pawn, not the last movable one, starts the pair's move";
    table->driver.Advance(2 * kStep + 0.02);
    EXPECT_TRUE(Pawn(1).InPair());
    EXPECT_EQ(table->SquareOf(bot, 12).PawnCount(), 2);
}

TEST_F(ComputerTurn, PrefersBringingAPawnHomeToACapture) {
    Start(Sequence(3, "2.0"));
    table->LetEnterHome(bot, true);
    table->Put(bot, 0, 11);
    table->Put(0, 0, table->PositionOf(0, table->SquareOf(bot, 14).squareId));
    // Pawn 3 comes last in seat order, so it can win only by its score: 1000 for home against 500
    // for pawn 0's capture on 14.
    table->Put(bot, 3, N - 4);
    table->GiveTurnTo(bot);
    table->driver.Advance(2.0 + kRoll + 2.0 + 3 * kStep + 0.05);
    EXPECT_EQ(Pawn(3).currentPosition, N - 1);
    EXPECT_EQ(Pawn(0).currentPosition, 11);
    EXPECT_EQ(GameManager::Instance().playerObjects[bot]->finishedPawns, 1);
}

TEST_F(ComputerTurn, ASixWithEveryPawnInTheYardEntersTheFirstAfterADelayAndRollsAgain) {
    // Starting from counter 0, the first roll reads the value of entry 2, so the six has to stand
    // there.
    Start(Sequence(1, "2.0", {{2, 6}}));
    table->GiveTurnTo(bot);
    table->driver.Advance(2.0 + kRoll + 1.9);
    EXPECT_EQ(Pawn(0).currentPosition, -1);
    // Passes the thinking delay at 4.5 s and leaves time for the entry, but not for the next 2.0 s
    // delay, so the second roll is still pending below.
    table->driver.Advance(0.2 + 0.25 + 0.02);
    EXPECT_EQ(Pawn(0).currentPosition, 0);
    EXPECT_EQ(table->SquareOf(bot, 0).PawnCount(), 1);
    EXPECT_TRUE(table->board.controller->IsInvoking("RollDiceWithDelay")) << "a six rolls again";
}

TEST_F(ComputerTurn, TheSequenceWrapsAfterItsHundredEntries) {
    // Entries 0 and 1 differ from the rest, so the result tells which was read: a 3.0 s delay
    // would still show no roll at 2.1 s, and a 2 or a 4 would mean the wrong value.
    Start(Sequence(4, "3.0", {{0, 2}, {1, 5}}, {{0, "1.5"}}));
    table->Put(bot, 2, 20);
    table->SetComputerCounter(99);
    table->GiveTurnTo(bot);
    table->driver.Advance(1.4);
    EXPECT_EQ(table->Dice(bot).steps, 0) << "the delay of entry 0, not entry 100";
    table->driver.Advance(0.2 + kRoll);
    EXPECT_EQ(table->Dice(bot).steps, 5) << "the value of entry 1";
    EXPECT_EQ(Pawn(2).currentPosition, 25);
}

TEST_F(ComputerTurn, RollsAndMovesForItselfAndEndsItsTurn) {
    Start(Sequence(2, "2.0"));
    table->Put(bot, 0, 30);
    LogCapture log;
    table->GiveTurnTo(bot);
    // The walk ends 2.76 s after the start, and the 1.0 s wait ends 0.1 s before the check.
    table->driver.Advance(2.0 + kRoll + 2 * kStep + 1.1);
    EXPECT_EQ(Pawn(0).currentPosition, 32);
    EXPECT_TRUE(log.Contains("move finished call finish turn"));
    EXPECT_EQ(table->flow->finishTurnCalls, 1);
}

}  // namespace
}  // namespace tiravel::testing
