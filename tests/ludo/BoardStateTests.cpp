#include <gtest/gtest.h>

#include <vector>

#include "ludo/LudoGameController.h"
#include "ludo/LudoPathObjectController.h"
#include "ludo/LudoPawnController.h"
#include "match/LockstepChecker.h"
#include "rules/Rules.h"
#include "tests/ludo/LudoTable.h"

namespace tiravel::testing {
namespace {

// The board shows the position its match state holds: the same pawns on the same squares in the same
// order, the same pairs with their picture, and the digest every client sends at a turn's beginning.
TEST(BoardState, TheBoardShowsThePositionItsMatchStateHoldsAndDigestsIt) {
    LudoTable table(TableOptions::Of({"A", "B", "C_BOT", "D_BOT"}, "B", MyGameMode::Master));
    const rules::MatchState start = table.board.controller->Match();
    EXPECT_EQ(rules::BoardDigest(start), LockstepChecker::BoardDigest());

    table.Put(0, 3, 20);
    table.PutPair(1, 0, 2, 7);
    table.Put(2, 1, table.PositionOf(2, table.SquareOf(0, 20).squareId));
    const rules::MatchState& board = table.board.controller->Match();
    EXPECT_EQ(rules::BoardDigest(board), LockstepChecker::BoardDigest());
    EXPECT_NE(board, start);
    EXPECT_EQ(table.Pawn(1, 2).pawnInJoint.Get(), &table.Pawn(1, 0));
    EXPECT_TRUE(table.Pawn(1, 2).mainInJoint);
    EXPECT_TRUE(table.Pawn(1, 2).pawnTopMultiple->activeSelf());
    EXPECT_EQ(table.Pawn(0, 3).currentPosition, 20);
    const LudoPathObjectController& square = table.SquareOf(0, 20);
    const auto shared = board.Square(square.squareId).Standing();
    ASSERT_EQ(shared.size(), square.pawns.size());
    for (std::size_t arrival = 0; arrival < shared.size(); ++arrival) {
        const LudoPawnController& pawn = *square.pawns[arrival];
        EXPECT_EQ(shared[arrival], (rules::PawnId{static_cast<std::int8_t>(pawn.playerIndex),
                                                  static_cast<std::int8_t>(pawn.index)}))
            << "arrival " << arrival;
    }
    EXPECT_EQ(shared.front(), (rules::PawnId{0, 3})) << "the oldest arrival first";
    EXPECT_EQ(shared.back(), (rules::PawnId{2, 1}));
    EXPECT_EQ(board.mode, rules::Mode::Master);
    EXPECT_TRUE(board.homeLock);
}

// Every pawn stands, and every square lists its pawns, as the match state has them.
void ExpectTheBoardShows(const LudoTable& table, const rules::MatchState& match) {
    for (int seat = 0; seat < match.seatCount; ++seat) {
        for (int index = 0; index < rules::kPawnsPerSeat; ++index) {
            const LudoPawnController& pawn = table.Pawn(seat, index);
            const rules::PawnState& state = match.Pawn(seat, index);
            ASSERT_EQ(pawn.currentPosition, state.position) << "seat " << seat << " pawn " << index;
            ASSERT_EQ(pawn.InPair() ? pawn.pawnInJoint->index : rules::kNoPawn, state.partner)
                << "seat " << seat << " pawn " << index;
            if (state.position == rules::kYard) {
                continue;
            }
            const LudoPathObjectController& square = table.SquareOf(seat, state.position);
            std::vector<rules::PawnId> shown;
            for (const Handle<LudoPawnController>& standing : square.pawns) {
                shown.push_back({static_cast<std::int8_t>(standing->playerIndex),
                                 static_cast<std::int8_t>(standing->index)});
            }
            const auto ruled = match.Square(square.squareId).Standing();
            ASSERT_EQ(shown, std::vector<rules::PawnId>(ruled.begin(), ruled.end()))
                << "square " << square.squareId;
        }
    }
}

// A human and three computers play on one device: whenever a turn begins, every walk of the turn before
// has been shown, and the pawns and squares show exactly the match state the rules keep.
TEST(BoardState, AtEveryTurnStartTheBoardShowsTheMatchState) {
    LudoTable table(TableOptions::Of({"A", "B_BOT", "C_BOT", "D_BOT"}, "A", MyGameMode::Master));
    table.GiveTurnTo(0);
    std::size_t turnsChecked = 0;
    constexpr int kFrames = 12000;  // two minutes of play
    for (int frame = 0; frame < kFrames; ++frame) {
        table.AutoPlayLocalHuman();
        table.driver.StepOnce();
        if (table.flow->turnLog.size() > turnsChecked) {
            turnsChecked = table.flow->turnLog.size();
            ExpectTheBoardShows(table, table.board.controller->Match());
            if (::testing::Test::HasFatalFailure()) {
                FAIL() << "at turn " << turnsChecked;
            }
        }
    }
    EXPECT_GT(turnsChecked, 30u) << "the match went on";
}

}  // namespace
}  // namespace tiravel::testing
