/*
 * Drives matches to the point where no pawn can move and checks how they end, what the results
 * window shows and what is reported to the wallet. Single-device tests place pawns straight onto
 * the locking square, then begin a turn again, because the stalemate is judged when a turn begins.
 * The parameterised test adds finishers before the lock and compares the settle call with them.
 * The last test links two devices through an in-memory hub and lets a real roll produce the
 * stalemate, so each device has to reach the verdict from its own board.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/MatchEvents.h"
#include "ludo/BoardLayout.h"
#include "ludo/GameDiceController.h"
#include "ludo/GamePowerPlay.h"
#include "ludo/LudoPathObjectController.h"
#include "ludo/LudoPawnController.h"
#include "match/GameFinishWindowController.h"
#include "platform/Button.h"
#include "platform/Text.h"
#include "tests/match/MatchDevice.h"
#include "tests/match/MatchFixture.h"

namespace tiravel::testing {
namespace {

// The same position numbers serve for each seat, so one constant locks them all. A pawn on kLocked
// - 1, which is N - 8, needs a roll of exactly one to reach the lock at N - 7.
constexpr int N = BoardLayout::kPathLength;
// The last square before the home stretch: with the home lock in force, no roll moves a pawn from there.
constexpr int kLocked = N - 7;

void LockAll(const PlayerObject& seat) {
    for (int pawn = 0; pawn < 4; ++pawn) {
        Put(seat, pawn, kLocked);
    }
}

// An empty handle counts as not shown, so a missing object fails an EXPECT_TRUE instead of being
// dereferenced.
bool Shown(const Handle<GameObject>& object) {
    return object && object->activeSelf();
}

// ---------------------------------------------------------------- the end of a stalemated match

class StalemateEnd : public MatchFixture {
  protected:
    GameFinishWindowController& Results() {
        return *Flow().GameFinishWindow->GetComponent<GameFinishWindowController>();
    }
    // Inactive and finished seats keep their pawns where they are, so a verdict reached afterwards
    // also shows that those pawns don't hold the stalemate off. Call it after placing finishers;
    // earlier, it would lock their pawns too.
    void LockSeatsStillPlaying() {
        for (const auto& seat : Flow().playerObjects) {
            const PlayerAvatarController* panel = Flow().AvatarOf(*seat);
            if (panel->Active && !panel->finished) {
                LockAll(*seat);
            }
        }
    }
};

TEST_F(StalemateEnd, EndsTheMatchAtTheTurnStartKeepingThePlacesGivenAndPlacingNobodyElse) {
    StartMatch("K1", {"K2_BOT", "K3_BOT", "K4_BOT"}, MyGameMode::Quick);
    driver.Advance(0.15);
    GameGUIController& flow = Flow();
    // One finisher out of four leaves the match running, as the check on FinishWindowActive below
    // confirms. The window that opens later is therefore due to the stalemate and not to this
    // finish.
    flow.SetFinishGame("K3_BOT", false);
    LockSeatsStillPlaying();
    ASSERT_FALSE(flow.FinishWindowActive);

    // Locking the pawns ends nothing by itself. Setting the index to its present value and calling
    // SetTurn begins the turn again, and that is when the board is judged.
    flow.setCurrentPlayerIndex(flow.currentPlayerIndex);
    flow.SetTurn();

    EXPECT_TRUE(flow.stalemate);
    EXPECT_TRUE(flow.FinishWindowActive);
    EXPECT_TRUE(Shown(flow.GameFinishWindow));
    GameFinishWindowController& results = Results();
    ASSERT_TRUE(Shown(results.notice));
    EXPECT_EQ(results.notice->GetComponent<Text>()->text, "No pawn can move any more");
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_FALSE(Shown(Seat(seat).timer)) << "the clocks stop";
    }
    ASSERT_EQ(flow.playersFinished.size(), 1u) << "only the place already given";
    EXPECT_EQ(flow.playersFinished[0]->id, "K3_BOT");
    EXPECT_TRUE(Shown(results.placeIndicators[0]));
    // Row 0 belongs to K3_BOT, the only seat with a place. Rows 1 to 3 hold the other three seats,
    // with an avatar but no place indicator.
    for (std::size_t row = 1; row < 4; ++row) {
        EXPECT_TRUE(Shown(results.AvatarsMain[row])) << "the seats still playing are listed";
        EXPECT_FALSE(Shown(results.placeIndicators[row])) << "without a place";
    }

    // Ten more seconds give the computer seats time to act, so a match that was still running
    // behind the window could show up as another finisher.
    driver.Advance(10.0);
    EXPECT_EQ(flow.playersFinished.size(), 1u) << "nobody plays on";
}

TEST_F(StalemateEnd, APawnThatCanStillMoveLetsTheTurnBegin) {
    StartMatch("K1", {"K2_BOT"}, MyGameMode::Quick);
    driver.Advance(0.15);
    LockSeatsStillPlaying();
    GameGUIController& flow = Flow();
    // The only free pawn is the computer's, one step short of the lock, while all four of the
    // local player's are stuck. One movable pawn on one seat is enough to keep the match going.
    Put(Seat(1), 3, kLocked - 1);

    flow.setCurrentPlayerIndex(flow.currentPlayerIndex);
    flow.SetTurn();
    EXPECT_FALSE(flow.stalemate);
    EXPECT_FALSE(flow.FinishWindowActive);
    EXPECT_TRUE(Shown(Seat(1).timer)) << "the computer seat's turn runs";
}

// ---------------------------------------------------------------- what a stalemate reports

// `finishers` are placed in order before the stalemate; the seats still playing are then locked. The
// server pays from the report: the places given, and the stalemate for the seats left without one.
struct PayoutCase {
    const char* name;
    // Humans other than the local player K1. Empty means that no room is opened and the match is
    // played offline.
    std::vector<std::string> humansInRoom;
    std::vector<std::string> others;
    // Serves both as the finishes to play out and as the exact order expected in the report,
    // computer seats included.
    std::vector<std::string> finishers;
    // A local player who finished before the stalemate reported then, without it.
    bool reportsStalemate = true;
};

class StalematePayout : public StalemateEnd, public ::testing::WithParamInterface<PayoutCase> {
  protected:
    // Places a seat as its finish does: the local player's own move, or the finish another seat's
    // client reported on its turn (events of a turn are tested with the turn events).
    void Finish(const std::string& id) {
        // The two paths differ in when the report goes out: K1's own finish sends it at once,
        // while another seat's finish leaves it to the stalemate.
        if (id == "K1") {
            Flow().FinishedGame();  // the local player's own move finished it
            return;
        }
        Flow().SetFinishGame(id, false);
    }
};

TEST_P(StalematePayout, ReportsThePlacesGivenAndTheStalemateOnce) {
    const PayoutCase& c = GetParam();
    if (!c.humansInRoom.empty()) {
        OpenRoom("K1", c.humansInRoom);
        // The list leaves out K1, hence the one added: {"K2"} gives 2 ready players.
        GameManager::Instance().readyPlayersCount = static_cast<int>(c.humansInRoom.size()) + 1;
    }
    StartMatch("K1", c.others, MyGameMode::Quick);
    driver.Advance(0.15);
    ASSERT_EQ(Flow().currentPlayerIndex, 0);
    for (const std::string& id : c.finishers) {
        Finish(id);
    }
    LockSeatsStillPlaying();

    Flow().setCurrentPlayerIndex(Flow().currentPlayerIndex);
    Flow().SetTurn();

    ASSERT_TRUE(Flow().stalemate);
    const auto reports = WalletCalls("settle");
    // Exactly one report is due on either path. With finishers {"K3_BOT", "K2"} it is sent at the
    // stalemate with that order and the flag set; with {"K1"} it was already sent at the finish
    // without the flag, and the stalemate must not add a second.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].order, c.finishers);
    EXPECT_EQ(reports[0].stalemate, c.reportsStalemate);
}

// Case names describe the payout that should follow, but only the report is checked here. They
// also become the test names, so each must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StalematePayout,
    ::testing::Values(
        PayoutCase{"OfflineTheStakeComesBack", {}, {"K2_BOT"}, {}},
        PayoutCase{"TwoHumansWithoutAFinisherGetTheirStakesBack", {"K2"}, {"K2"}, {}},
        PayoutCase{"AComputerFirstAndAHumanSecondLeaveOneStake",
                   {"K2"},
                   {"K2", "K3_BOT", "K4_BOT"},
                   {"K3_BOT", "K2"}},
        PayoutCase{
            "HumansTookBothPrizesSoNothingIsLeft", {"K2", "K3", "K4"}, {"K2", "K3", "K4"}, {"K2", "K3"}},
        PayoutCase{"ThreeHumansShareTheStakesAComputerWonNothingOf",
                   {"K2", "K3"},
                   {"K2", "K3", "K4_BOT"},
                   {"K4_BOT"}},
        PayoutCase{"SharesRoundDown", {"K2", "K3", "K4"}, {"K2", "K3", "K4"}, {"K2"}},
        PayoutCase{
            "ALocalPlayerWhoFinishedGetsOnlyHisPrize", {}, {"K2_BOT", "K3_BOT", "K4_BOT"}, {"K1"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- two linked devices

std::string Positions(const GameGUIController& flow) {
    std::string text;
    for (const auto& seat : flow.playerObjects) {
        for (const auto& pawn : seat->pawns) {
            // The space after each number, the last included, keeps neighbouring positions apart
            // and lets a caller compare the first pawn together with its separator.
            text += std::to_string(pawn->GetComponent<LudoPawnController>()->currentPosition) + " ";
        }
    }
    return text;
}

// A's last free pawn steps onto the home lock; every other pawn already stands there. Both devices judge
// the board when the next turn begins and reach the verdict after the same move, before any other roll.
TEST(StalemateOnTwoDevices, BothReachTheVerdictAfterTheSameMoveAndGiveEachHumanHisStakeBack) {
    GameManager::ResetInstanceForTests();
    InMemoryRealtimeHub hub;
    InMemoryBackendStore store;
    AnswerForOneRoomMatch(store);
    {
        // The inner block destroys both devices while the hub and store they were built on still
        // exist, and before the shared state is reset at the end.
        MatchDevice a(hub, store, "A");
        MatchDevice b(hub, store, "B");
        a.CreateRoom();
        a.Frame();
        b.JoinRoom();
        for (int frame = 0; frame < 3; ++frame) {
            a.Frame();
            b.Frame();
        }
        a.StartMatch({{"B"}, MyGameMode::Quick, 0, ""});
        b.StartMatch({{"A"}, MyGameMode::Quick, 0, ""});
        for (int frame = 0; frame < 10; ++frame) {
            a.Frame();
            b.Frame();
        }
        // Both boards get the same positions by hand, since each device judges its own: A's pawn 0
        // on N - 8, the other seven on N - 7.
        for (MatchDevice* device : {&a, &b}) {
            device->With([](GameGUIController& flow) {
                ASSERT_EQ(flow.currentPlayerIndex, 0) << "A's turn";
                for (int pawn = 0; pawn < 4; ++pawn) {
                    Put(*flow.playerObjects[0], pawn, pawn == 0 ? kLocked - 1 : kLocked);
                }
                LockAll(*flow.playerObjects[1]);
            });
        }
        a.With([](GameGUIController& flow) {
            GamePowerPlay& power = *GamePowerPlay::Instance();
            // Fixes A's roll at one, the step from N - 8 to N - 7. Only the dice is pressed, and
            // only on A; B's board has to follow through the hub.
            power.superDice = true;
            power.superDiceValue = 1;
            flow.playerObjects[0]->dice->GetComponent<GameDiceController>()->button->Press();
        });

        bool verdictOnA = false;
        bool verdictOnB = false;
        // The devices may reach the verdict on different frames, so the loop runs until both have
        // it, and the limit of 400 keeps a failure from hanging.
        for (int frame = 0; frame < 400 && !(verdictOnA && verdictOnB); ++frame) {
            a.Frame();
            b.Frame();
            a.With([&](GameGUIController& flow) { verdictOnA = flow.stalemate; });
            b.With([&](GameGUIController& flow) { verdictOnB = flow.stalemate; });
        }
        EXPECT_TRUE(verdictOnA);
        EXPECT_TRUE(verdictOnB);
        std::string boardOfA;
        std::string boardOfB;
        a.With([&](GameGUIController& flow) {
            boardOfA = Positions(flow);
            EXPECT_TRUE(flow.playersFinished.empty());
        });
        b.With([&](GameGUIController& flow) {
            boardOfB = Positions(flow);
            EXPECT_EQ(flow.currentPlayerIndex, 1) << "the verdict came as B's turn began";
            EXPECT_TRUE(flow.playersFinished.empty());
        });
        EXPECT_EQ(boardOfA, boardOfB);
        // Seat 0's pawn 0 comes first in the text, so three characters cover a two-digit square
        // and its space. A path length that gave kLocked another number of digits would need
        // another length here.
        EXPECT_EQ(boardOfA.substr(0, 3), std::to_string(kLocked) + " ") << "A's pawn stepped onto the lock";
        std::vector<std::string> stalemateReports;
        for (const auto& call : store.walletCalls) {
            // Both devices write to the one store, so the settle calls are filtered to those with
            // the stalemate flag and no places, and two are expected.
            if (call.op == "settle" && call.stalemate && call.order.empty()) {
                stalemateReports.push_back(call.playerId);
            }
        }
        EXPECT_EQ(stalemateReports.size(), 2u)
            << "each device reports the stalemate, for the stakes to come back";
    }
    GameManager::ResetInstanceForTests();
    BackendManager::BackendId.clear();
}

}  // namespace
}  // namespace tiravel::testing
