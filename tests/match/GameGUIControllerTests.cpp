/*
 * Plays matches on the board scene and checks seating, prizes, stakes, turns, clocks, finishes and
 * the handling of other clients' events. A test first prepares its conditions, such as a room, a
 * ready count or a failure of the store, then calls StartMatch and moves engine time on with the
 * driver. Afterwards it reads the controller, the seats, the wallet calls and the reports sent.
 * Online tests open the room before the match and pass in other clients' events with SendFrom,
 * whose number is the peer's place in the OpenRoom list, not his seat. Seats are ordered by player
 * id, so tests often look one up with SeatOf.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/MatchEvents.h"
#include "ludo/GameDiceController.h"
#include "ludo/GamePowerPlay.h"
#include "ludo/LudoPawnController.h"
#include "match/ConnectionLostController.h"
#include "match/GameFinishWindowController.h"
#include "match/LockstepChecker.h"
#include "match/MatchWallet.h"
#include "match/PlayerInfoController.h"
#include "match/UpdatePlayerTimer.h"
#include "platform/Log.h"
#include "tests/match/MatchFixture.h"

namespace tiravel {
namespace {

using testing::MatchFixture;

// Seat i of a match has the id "K<i+1>", with "_BOT" for every seat but the local one: ids sort by i.
std::string SeatId(int seat, int me) {
    // With me = 0, seat 0 gives "K1" and seat 1 gives "K2_BOT". The ids are compared as text, so
    // the order holds only for one-digit numbers: "K10" would sort before "K2".
    return "K" + std::to_string(seat + 1) + (seat == me ? "" : "_BOT");
}

// The ids of all seats but the local one, in seat order: OthersOf(3, 1) gives "K1_BOT" and
// "K3_BOT".
std::vector<std::string> OthersOf(int seats, int me) {
    std::vector<std::string> others;
    for (int seat = 0; seat < seats; ++seat) {
        if (seat != me) {
            others.push_back(SeatId(seat, me));
        }
    }
    return others;
}

// One expected screen layout for a number of seats and a viewpoint. A seat is a player's place in
// the order shared by all clients; a slot is a place on this client's screen, the index into
// Players, PlayersDices, PlayersTimers and PlayersPawns. slotOfSeat maps the first to the second,
// and hiddenSlots lists the slots left without a player.
struct LayoutCase {
    int seats;
    int me;
    bool diagonal;
    std::vector<int> slotOfSeat;
    std::vector<int> hiddenSlots;
};

// Runs once for each row of kLayouts, with a fresh match set up through the fixture.
class SeatLayout : public MatchFixture, public ::testing::WithParamInterface<LayoutCase> {};

// The seat order must come out the same whoever is local, while the slots turn with the viewpoint.
// Both are checked at once, because turns and events name seats while the screen objects are
// stored by slot.
TEST_P(SeatLayout, EveryClientSitsAtTheBottomAndAgreesOnTheSeatOrder) {
    const LayoutCase& c = GetParam();
    StartMatch(SeatId(c.me, c.me), OthersOf(c.seats, c.me), MyGameMode::Classic, 0, c.diagonal);
    GameGUIController& flow = Flow();

    // A fatal check, since the loops below index the seats up to c.seats.
    ASSERT_EQ(static_cast<int>(flow.playerObjects.size()), c.seats);
    for (int seat = 0; seat < c.seats; ++seat) {
        EXPECT_EQ(Seat(seat).id, SeatId(seat, c.me)) << "seats are sorted by id";
    }
    // The local seat is kept in two places, the controller and the GameManager, and the two must
    // agree.
    EXPECT_EQ(flow.myIndex, c.me);
    EXPECT_EQ(GameManager::Instance().myPlayerIndex, c.me);
    for (int seat = 0; seat < c.seats; ++seat) {
        const auto slot = static_cast<std::size_t>(c.slotOfSeat[static_cast<std::size_t>(seat)]);
        EXPECT_EQ(Seat(seat).AvatarObject.Get(), flow.Players[slot].Get()) << "seat " << seat;
        EXPECT_EQ(Seat(seat).dice.Get(), flow.PlayersDices[slot].Get()) << "seat " << seat;
        EXPECT_EQ(Seat(seat).timer.Get(), flow.PlayersTimers[slot].Get()) << "seat " << seat;
        // A pawn must carry the number of its seat, not of the slot it is drawn in. With two
        // diagonal seats seen from seat 1, the pawns in slot 2 belong to seat 0.
        for (const auto& pawn : flow.PlayersPawns[slot].objectsArray) {
            EXPECT_EQ(pawn->GetComponent<LudoPawnController>()->playerIndex, seat) << "slot " << slot;
        }
    }
    // An unused slot must lose its avatar, pawns and dice together, or parts of an absent player
    // would stay on the board.
    for (int slot : c.hiddenSlots) {
        const auto s = static_cast<std::size_t>(slot);
        EXPECT_FALSE(flow.Players[s]->activeSelf()) << "slot " << slot;
        EXPECT_FALSE(flow.PlayersPawns[s].objectsArray.front()->activeSelf()) << "slot " << slot;
        EXPECT_FALSE(flow.PlayersDices[s]->activeSelf()) << "slot " << slot;
    }
}

// The local player has slot 0 in every row. With three or four seats the slot is (seat - me + 4) %
// 4: for three seats seen from seat 1, seat 0 goes to slot 3, seat 1 to slot 0 and seat 2 to slot
// 1, which leaves slot 2 hidden. Two diagonal seats use slots 0 and 2, two side-by-side seats
// slots 0 and 1.
const std::vector<LayoutCase> kLayouts{
    {2, 0, true, {0, 2}, {1, 3}},   {2, 1, true, {2, 0}, {1, 3}},   {2, 0, false, {0, 1}, {2, 3}},
    {2, 1, false, {1, 0}, {2, 3}},  {3, 0, true, {0, 1, 2}, {3}},   {3, 1, true, {3, 0, 1}, {2}},
    {3, 2, true, {2, 3, 0}, {1}},   {4, 0, true, {0, 1, 2, 3}, {}}, {4, 1, true, {3, 0, 1, 2}, {}},
    {4, 2, true, {2, 3, 0, 1}, {}}, {4, 3, true, {1, 2, 3, 0}, {}}};

INSTANTIATE_TEST_SUITE_P(SeatsAndViewpoints, SeatLayout, ::testing::ValuesIn(kLayouts));

// The board of every client must put the same number of places between any two seats, or the clients
// disagree about which move captures. (The side-by-side two-seat screen cannot, and is not the default.)
TEST(SeatLayouts, EveryViewpointKeepsTheSameDistanceBetweenSeats) {
    // Compares each pair of viewpoints of the same match, so a new row in kLayouts is checked
    // against the others without any change here.
    for (const LayoutCase& view : kLayouts) {
        for (const LayoutCase& other : kLayouts) {
            // Rows are comparable only with equal seat counts and the same arrangement, and the
            // side-by-side rows are left out altogether.
            if (view.seats != other.seats || view.diagonal != other.diagonal || !view.diagonal) {
                continue;
            }
            for (std::size_t a = 0; a < view.slotOfSeat.size(); ++a) {
                for (std::size_t b = 0; b < view.slotOfSeat.size(); ++b) {
                    // Steps from seat a to seat b around the four slots. The + 4 keeps the
                    // remainder from going negative. Two diagonal seats give 2 from either
                    // viewpoint, (2 - 0 + 4) % 4 and (0 - 2 + 4) % 4, while side-by-side seats
                    // would give 1 from one and 3 from the other.
                    const auto distance = [&](const LayoutCase& c) {
                        return (c.slotOfSeat[b] - c.slotOfSeat[a] + 4) % 4;
                    };
                    EXPECT_EQ(distance(view), distance(other))
                        << view.seats << " seats, seats " << a << " and " << b << ", clients " << view.me
                        << " and " << other.me;
                }
            }
        }
    }
}

// The prizes expected for a number of seats; a second prize of 0 means that only the winner is
// paid.
struct PrizeCase {
    int seats;
    int first;
    int second;
};

class TablePrizes : public MatchFixture, public ::testing::WithParamInterface<PrizeCase> {};

// The prizes are worked out as the match starts, so no time has to pass before they are read.
TEST_P(TablePrizes, FollowTheNumberOfSeatsAndHideAnEmptySecondPrize) {
    const PrizeCase& c = GetParam();
    StartMatch("K1", OthersOf(c.seats, 0));
    GameGUIController& flow = Flow();
    EXPECT_EQ(flow.firstPlacePrize, c.first);
    EXPECT_EQ(flow.secondPlacePrize, c.second);
    EXPECT_EQ(flow.firstPrizeText->GetComponent<Text>()->text, std::to_string(c.first));
    EXPECT_EQ(flow.SecondPrizeObject->activeSelf(), c.second != 0);
    // Without a second prize the first one takes its position, so the panel shows no gap.
    if (c.second == 0) {
        EXPECT_EQ(flow.firstPrizeObject->transform().anchoredPosition,
                  flow.SecondPrizeObject->transform().anchoredPosition);
    }
}

// The two prizes add up to the stakes of all seats at 500 each: 2 x 500 = 1000 + 0, 3 x 500 = 1000
// + 500 and 4 x 500 = 1500 + 500.
INSTANTIATE_TEST_SUITE_P(Stake500, TablePrizes,
                         ::testing::Values(PrizeCase{2, 1000, 0}, PrizeCase{3, 1000, 500},
                                           PrizeCase{4, 1500, 500}));

// The stake call carries the number of seats, an empty room name because the match is offline, and
// a 32-character reference. The coins drop in the in-memory record only, while the stored value
// stays as it was.
TEST_F(MatchFixture, AnOfflineMatchStakesOnTheServerOnceAndTheRecordTakesItsAnswer) {
    StartMatch("K1", {"K2_BOT", "K3_BOT"});
    const auto stakes = WalletCalls("stake");
    // Fatal, because the lines below read the first call.
    ASSERT_EQ(stakes.size(), 1u);
    EXPECT_EQ(stakes[0].seats, 3);
    EXPECT_TRUE(stakes[0].room.empty());
    EXPECT_EQ(stakes[0].reference.size(), 32u) << "a new reference per match";
    const MyPlayerData& record = GameManager::Instance().myPlayerData;
    EXPECT_EQ(record.GetCoins(), kStartCoins - kStake);
    EXPECT_EQ(record.GetPlayedGamesCount(), 1);
    EXPECT_EQ(StoredInt(MyPlayerData::CoinsKey), kStartCoins) << "the client writes no coins itself";
}

TEST_F(MatchFixture, TooFewCoinsForTheStakeLeaveTheMatchAndTheMenuSaysWhy) {
    // The failure has to be queued before StartMatch, because the stake is requested while the
    // match starts.
    store().FailNext("stake", {"not enough coins", "InsufficientBalance", 1060, ""});
    StartMatch("K1", {"K2_BOT"});
    // Two steps give the refusal time to be handled and the menu scene time to load. The
    // stakeRefused flag is still set afterwards, which is how the menu can learn the reason.
    driver.StepOnce();
    driver.StepOnce();
    EXPECT_EQ(engine.scenes().activeSceneName(), "MenuScene");
    EXPECT_TRUE(GameManager::Instance().stakeRefused);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(MatchFixture, WithoutAWalletTheMatchIsPlayedForPracticeAndReportsNothing) {
    // Unlike a refusal for too few coins, a missing wallet does not end the match. The stake is
    // still attempted once, but no coins are taken, and the finish then sends no report although
    // the results window opens as usual.
    store().wallet = nullptr;
    StartMatch("K1", {"K2_BOT"});
    driver.Advance(0.15);
    Flow().FinishedGame();
    EXPECT_TRUE(Flow().FinishWindowActive);
    EXPECT_EQ(WalletCalls("stake").size(), 1u);
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(GameManager::Instance().myPlayerData.GetCoins(), kStartCoins);
}

TEST_F(MatchFixture, TheBoardSceneListensToItsRoomOnce) {
    OpenRoom("A", {"B"});
    // Opening the room may already have attached handlers, so the count is taken after it and only
    // the increase is checked.
    const std::size_t beforeTheMatch = LocalClient()->EventHandlerCount();
    StartMatch("A", {"B"});
    EXPECT_EQ(LocalClient()->EventHandlerCount(), beforeTheMatch + 1)
        << "one listener decodes every event of the match and hands it on";
}

// The last argument of StartMatch here is the first seat. Nobody holds a ready turn until the wait
// has passed, which is why the test looks both before and after the 0.15 seconds.
TEST_F(MatchFixture, TheFirstTurnGoesToTheRoomsFirstSeatAfterTheReadyWait) {
    StartMatch("K1", {"K2_BOT", "K3_BOT", "K4_BOT"}, MyGameMode::Classic, 2);
    EXPECT_FALSE(Flow().AllPlayersReady);
    driver.Advance(0.15);
    EXPECT_TRUE(Flow().AllPlayersReady);
    EXPECT_EQ(Flow().currentPlayerIndex, 2);
    // Compares addresses: the GameManager must point at the seat object itself, so that a change
    // to the current player shows in the seat list too.
    EXPECT_EQ(GameManager::Instance().currentPlayer.get(), &Seat(2));
    EXPECT_TRUE(Seat(2).timer->activeSelf()) << "only the current seat's clock shows";
    EXPECT_FALSE(Seat(0).timer->activeSelf());
    // notInteractable is the cover over a dice, so it must be active on the three seats that may
    // not roll.
    for (int seat = 0; seat < 4; ++seat) {
        const auto* dice = Seat(seat).dice->GetComponent<GameDiceController>();
        EXPECT_EQ(dice->notInteractable->activeSelf(), seat != 2) << "only the current dice is lit: " << seat;
    }
}

TEST_F(MatchFixture, AFirstSeatWhosePlayerIsMissingPassesTheFirstTurnOn) {
    // Offline nobody is in a room: the human K2 is missing from the start.
    StartMatch("K1", {"K2", "K3_BOT", "K4_BOT"}, MyGameMode::Classic, 1);
    // When the wait ends, K2's seat is marked as left, the count of active players drops from 4 to
    // 3, and the turn that was meant for seat 1 goes to seat 2.
    driver.Advance(0.15);
    EXPECT_TRUE(Flow().AllPlayersReady) << "the missing player is not waited for";
    EXPECT_EQ(Flow().currentPlayerIndex, 2);
    EXPECT_FALSE(Panel(1).Active);
    EXPECT_TRUE(Panel(1).leftRoomObject->activeSelf());
    EXPECT_EQ(Flow().ActivePlayersInRoom, 3);
}

TEST_F(MatchFixture, HomeLocksShowInTheModesThatLockHome) {
    // The lock objects are read straight after the start, with no time advanced, so they must be
    // set up along with the seats.
    StartMatch("K1", {"K2_BOT"}, MyGameMode::Master);
    EXPECT_TRUE(GameManager::Instance().needToKillOpponentToEnterHome);
    EXPECT_TRUE(Seat(0).homeLockObjects->activeSelf());
    EXPECT_TRUE(Seat(1).homeLockObjects->activeSelf());
}

// ---------------------------------------------------------------- finishing

TEST_F(MatchFixture, AHumanFinishingFirstAgainstAComputerWinsAndSeesTheResultsAtOnce) {
    StartMatch("K1", {"K2_BOT"});
    driver.Advance(0.15);
    // FinishedGame takes no player: it finishes whichever seat holds the turn. This check makes
    // sure that is the local player.
    ASSERT_EQ(Flow().currentPlayerIndex, 0);
    Flow().FinishedGame();

    GameGUIController& flow = Flow();
    // Both seats have a place after a single finish, because the one seat left is put last without
    // playing on.
    ASSERT_EQ(flow.playersFinished.size(), 2u);
    EXPECT_EQ(flow.playersFinished[0]->id, "K1");
    EXPECT_EQ(flow.playersFinished[1]->id, "K2_BOT");
    EXPECT_TRUE(flow.FinishWindowActive);
    EXPECT_TRUE(flow.GameFinishWindow->activeSelf());
    EXPECT_TRUE(Panel(0).Crown->activeSelf());
    // Each inner list is one report, with the ids in the order of their places at the time it was
    // sent.
    EXPECT_EQ(Reports(), (std::vector<std::vector<std::string>>{{"K1", "K2_BOT"}}));
}

TEST_F(MatchFixture, AReportThatMetALostConnectionIsSentAgainEvenAfterTheMatchScreenIsGone) {
    StartMatch("K1", {"K2_BOT"});
    driver.Advance(0.15);
    // Only the next settle call fails, so the repeated report can get through.
    store().FailNext("settle", {"the connection to the server was lost", "ConnectionLost", 1902, ""});
    Flow().FinishedGame();
    driver.StepOnce();
    EXPECT_TRUE(Reports().empty()) << "the first report was lost on its way";
    // Loading the menu takes the match screen away, so the retry cannot depend on an object of
    // that scene.
    engine.scenes().LoadScene("MenuScene");
    // kSettleRetry.first is the wait before the first retry; the extra 0.1 seconds carries the
    // clock just past it.
    driver.Advance(MatchWallet::kSettleRetry.first + 0.1);
    EXPECT_EQ(Reports(), (std::vector<std::vector<std::string>>{{"K1", "K2_BOT"}}));
    driver.Advance(60);
    EXPECT_EQ(Reports().size(), 1u) << "once it was answered, it is not sent again";
}

TEST_F(MatchFixture, AReportTheServerRefusedIsNotSentAgain) {
    StartMatch("K1", {"K2_BOT"});
    driver.Advance(0.15);
    // A refusal is a final answer, in contrast to a lost connection, where the report may not have
    // arrived. Sending the same report again would only be refused again, so a full minute passes
    // without one.
    store().FailNext("settle", {"not a seat of the match", "InvalidArguments", 1000, ""});
    Flow().FinishedGame();
    driver.Advance(60);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(MatchFixture, AComputerFinishingFirstPutsTheHumanSecondAtOnce) {
    StartMatch("K1", {"K2_BOT"}, MyGameMode::Classic, 1);
    driver.Advance(0.15);
    // The computer must hold the turn here, since FinishedGame places the current seat.
    ASSERT_EQ(Flow().currentPlayerIndex, 1);
    Flow().FinishedGame();

    // The only seat left is the human's, so he takes second place at once and the match is
    // reported with the computer first.
    GameGUIController& flow = Flow();
    ASSERT_EQ(flow.playersFinished.size(), 2u);
    EXPECT_EQ(flow.playersFinished[0]->id, "K2_BOT");
    EXPECT_EQ(flow.playersFinished[1]->id, "K1");
    EXPECT_TRUE(flow.FinishWindowActive);
    EXPECT_EQ(Reports(), (std::vector<std::vector<std::string>>{{"K2_BOT", "K1"}}));
}

TEST_F(MatchFixture, FourSeatsGoOnAfterTheLocalPlayerFinishesUntilOneComputerIsLeft) {
    StartMatch("K1", {"K2_BOT", "K3_BOT", "K4_BOT"});
    driver.Advance(0.15);
    Flow().FinishedGame();
    GameGUIController& flow = Flow();
    // Three computers are still playing, so the results wait. The local player is out, though, and
    // his report goes out now with only his own place in it.
    EXPECT_FALSE(flow.FinishWindowActive);
    EXPECT_TRUE(flow.TIPButtonObject->activeSelf());
    EXPECT_EQ(flow.currentPlayerIndex, 1) << "the turn passed on";
    EXPECT_EQ(Reports(), (std::vector<std::vector<std::string>>{{"K1"}})) << "reported when it ended for me";

    // The turn is set by hand to choose who finishes next: seat 2 is K3_BOT and seat 1 is K2_BOT.
    // After those two only K4_BOT is left, and it gets the last place without finishing itself.
    flow.currentPlayerIndex = 2;
    flow.FinishedGame();
    EXPECT_FALSE(flow.FinishWindowActive);
    flow.currentPlayerIndex = 1;
    flow.FinishedGame();
    ASSERT_TRUE(flow.FinishWindowActive);
    std::vector<std::string> order;
    for (const auto& seat : flow.playersFinished) {
        order.push_back(seat->id);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"K1", "K3_BOT", "K2_BOT", "K4_BOT"}));
    EXPECT_EQ(Reports().size(), 1u) << "the first report is the one that counts";
}

// The second call with the same id must have no effect. Otherwise the player would take two
// places, the active count would fall to 2 instead of 3, and a second report would go out.
TEST_F(MatchFixture, TheLocalFinishIsRecordedOnce) {
    StartMatch("K1", {"K2_BOT", "K3_BOT", "K4_BOT"});
    driver.Advance(0.15);
    Flow().SetFinishGame("K1", true);
    Flow().SetFinishGame("K1", true);
    EXPECT_EQ(Flow().playersFinished.size(), 1u);
    EXPECT_EQ(Flow().ActivePlayersInRoom, 3);
    EXPECT_EQ(Reports(), (std::vector<std::vector<std::string>>{{"K1"}}));
}

// ---------------------------------------------------------------- leaving

TEST_F(MatchFixture, LeavingBeforeTheFinishReturnsToTheMenuAndForfeitsTheStake) {
    StartMatch("K1", {"K2_BOT"});
    driver.Advance(0.15);
    // The local player has not finished, so LeaveGame(false) goes to the menu without the results
    // window. One step is enough for the scene change to take effect.
    Flow().LeaveGame(false);
    driver.StepOnce();
    EXPECT_EQ(engine.scenes().activeSceneName(), "MenuScene");
    EXPECT_EQ(engine.settings().GetInt("GamesPlayed"), 2) << "1 when absent, plus this match";
    EXPECT_FALSE(GameManager::Instance().gameSceneStarted);
    EXPECT_FALSE(GameManager::Instance().roomOwner);
    EXPECT_TRUE(Reports().empty()) << "a leaver reports nothing: the stake stays with the server";
}

TEST_F(MatchFixture, LeavingAfterTheFinishShowsTheResultsBeforeTheMenu) {
    StartMatch("K1", {"K2_BOT", "K3_BOT", "K4_BOT"});
    driver.Advance(0.15);
    Flow().FinishedGame();
    // The results must still be closed here, or the check after leaving would prove nothing.
    ASSERT_FALSE(Flow().FinishWindowActive);

    // After a finish the first LeaveGame(false) stays in the game scene and opens the results.
    // Only LeaveGame(true) then goes on to the menu.
    Flow().LeaveGame(false);
    driver.StepOnce();
    EXPECT_EQ(engine.scenes().activeSceneName(), GameScene::kName);
    EXPECT_TRUE(Flow().FinishWindowActive);
    EXPECT_TRUE(Flow().GameFinishWindow->activeSelf());

    Flow().LeaveGame(true);
    driver.StepOnce();
    EXPECT_EQ(engine.scenes().activeSceneName(), "MenuScene");
}

// ---------------------------------------------------------------- clocks

class Clocks : public MatchFixture {
  protected:
    // The tests of this class make K1 the local player, and K1 sorts first, so his clock is the
    // one of seat 0.
    UpdatePlayerTimer& MyClock() { return *Seat(0).timer->GetComponent<UpdatePlayerTimer>(); }
    float MyFill() { return MyClock().timer->fillAmount(); }
    // PlayedSounds is called twice for one range, so it has to return a reference to the same list
    // both times.
    long Warnings() {
        return std::count(PlayedSounds().begin(), PlayedSounds().end(), std::string("warning"));
    }
};

// A turn lasts 20 seconds and the warning comes with a quarter left, so after 15. The first two
// advances add up to 15.0 seconds, just short of the warning, and the next 0.2 crosses it.
TEST_F(Clocks, TheWarningSoundsOnceAtAQuarterAndAPauseFreezesTheRing) {
    StartMatch("K1", {"K2_BOT"});
    driver.Advance(0.1);  // the first turn, the local player's: the clock starts full
    driver.Advance(14.9);
    EXPECT_EQ(Warnings(), 0);
    driver.Advance(0.2);
    EXPECT_EQ(Warnings(), 1);

    Flow().PauseTimers();
    const float frozen = MyFill();
    driver.Advance(2.0);
    EXPECT_FLOAT_EQ(MyFill(), frozen);
    // A restart after the pause does not go on from the frozen fill but refills the ring.
    Flow().restartTimer();
    EXPECT_FLOAT_EQ(MyFill(), 1.0f) << "a restart gives a full turn, not what was left";
    // Sixteen seconds take the refilled ring past its last quarter again, so the unchanged count
    // shows that a restart does not arm the warning anew.
    driver.Advance(16.0);
    EXPECT_EQ(Warnings(), 1) << "once per clock and match";
}

TEST_F(Clocks, FramesPassedInOneStepStillLandOnTheWarningAndTheEnd) {
    StartMatch("K1", {"K2_BOT"});
    driver.Advance(0.1);
    const double start = engine.time();
    LogCapture log;
    // Steps from event to event until the condition holds and returns the number of steps. The
    // limit of 5000 ends the loop if the condition does not come true, so a broken clock fails the
    // test instead of hanging it.
    const auto skipUntil = [&](const auto& done) {
        int steps = 0;
        for (; !done() && steps < 5000; ++steps) {
            driver.StepToNextEvent();
        }
        return steps;
    };
    // Nothing but the clock runs while the player thinks, so the 15 s pass in a few steps, not 1500.
    EXPECT_LT(skipUntil([&] { return Warnings() > 0; }), 20);
    // Normal stepping would take 1500 frames for 15 seconds, or 0.01 seconds each. The tolerance
    // is therefore one frame and a little for rounding: skipping frames may not move the warning
    // or the end by more.
    EXPECT_NEAR(engine.time() - start, 15.0, 0.011) << "a quarter of the 20 s turn left";
    skipUntil([&] { return log.Contains("TIME 0"); });
    EXPECT_NEAR(engine.time() - start, 20.0, 0.011);
}

// A player who rolled a six and went away: his empty ring passes the turn to the computer.
TEST_F(Clocks, OfflineTheLocalClockAtZeroAfterASixEndsTheTurn) {
    StartMatch("K1", {"K2_BOT"});
    driver.Advance(0.1);
    GamePowerPlay& power = *GamePowerPlay::Instance();
    // Fixes the value of the next roll at six, so the outcome does not depend on chance. It has to
    // be set before the button is pressed.
    power.superDice = true;
    power.superDiceValue = 6;
    Seat(0).dice->GetComponent<GameDiceController>()->button->Press();
    // One second lets the dice stop. The fatal check then confirms that the turn is still the
    // player's, since otherwise the ring running out would not be what ends it.
    driver.Advance(1.0);
    ASSERT_EQ(Flow().currentPlayerIndex, 0) << "the six is the player's to move";
    LogCapture log;
    // Longer than a full 20-second ring, so it runs empty even if the roll has refilled it.
    driver.Advance(20.5);
    EXPECT_TRUE(log.Contains("TIME 0"));
    EXPECT_TRUE(log.Contains("Timer call finish turn"));
    EXPECT_EQ(Flow().currentPlayerIndex, 1) << "the computer plays on";
    EXPECT_TRUE(GameManager::Instance().stopTimer);
}

TEST_F(Clocks, OfflineAClockAtZeroSaysSoOnceNotEveryFrame) {
    StartMatch("K1", {"K2_BOT"});
    LogCapture log;
    // The ring is empty after 20 seconds, which leaves about 5 seconds of frames at zero in which
    // the message must not repeat. The refill then allows it exactly once more.
    driver.Advance(25.0);
    EXPECT_EQ(log.Count("TIME 0"), 1u);
    Flow().restartTimer();
    driver.Advance(21.0);
    EXPECT_EQ(log.Count("TIME 0"), 2u) << "once more after the ring was refilled";
}

TEST_F(Clocks, OnlineTheLocalClockAtZeroEndsTheTurn) {
    OpenRoom("K1", {"K2"});
    // The ready count is set by hand to the number of human players, so the match does not go on
    // waiting for the other client.
    GameManager::Instance().readyPlayersCount = 2;  // K2's ready event
    StartMatch("K1", {"K2"});
    driver.Advance(20.2);
    EXPECT_EQ(Flow().currentPlayerIndex, 1);
    // The index 0 is the first peer of the room, K2. His received events show that the turn end
    // was sent out and not only applied on this device.
    const auto& received = ReceivedBy(0);
    const auto turnEnd = std::find_if(received.begin(), received.end(), [](const auto& event) {
        return event.first == Code(MatchEventCode::NextPlayerTurn);
    });
    // Checked before the iterator is read, because end() must not be dereferenced.
    ASSERT_NE(turnEnd, received.end());
    EXPECT_EQ(std::get<std::string>(turnEnd->second), "1;0") << "turn 1 of seat 0 ends";
}

TEST_F(Clocks, OnlineAnotherPlayersClockAtZeroDoesNotMoveTheTurn) {
    OpenRoom("K1", {"K2"});
    GameManager::Instance().readyPlayersCount = 2;
    // Seat 1 is K2, so the clock that runs out belongs to a remote player. Its end is for his own
    // client to announce, and even 5 seconds past the limit the turn stays where it is.
    StartMatch("K1", {"K2"}, MyGameMode::Classic, 1);
    driver.Advance(25.0);
    EXPECT_EQ(Flow().currentPlayerIndex, 1);
}

// ---------------------------------------------------------------- events of other players

class RoomEvents : public MatchFixture {
  protected:
    // K1 is local on seat 0, and the peers are numbered from 0 without him: peer 0 is K2 on seat
    // 1, peer 1 is K3 on seat 2. The match starts with K2's turn. A failed ASSERT here keeps the
    // test body from running.
    void SetUp() override {
        OpenRoom("K1", {"K2", "K3"});
        GameManager::Instance().readyPlayersCount = 3;
        StartMatch("K1", {"K2", "K3"}, MyGameMode::Classic, 1);
        driver.Advance(0.15);
        ASSERT_EQ(Flow().currentPlayerIndex, 1);
    }
};

// A turn end counts only if its sender owns the seat it names and that seat holds the turn. The
// first event fails the first condition and the second fails the other one. The repeated event at
// the end names seat 1 when the turn is already at seat 2.
TEST_F(RoomEvents, ATurnEndMovesTheTurnOnlyFromTheCurrentSeatsOwnPlayer) {
    SendFrom(1, MatchEventCode::NextPlayerTurn, NextPlayerTurnEvent{1}.Encode());
    EXPECT_EQ(Flow().currentPlayerIndex, 1) << "K3 cannot end K2's turn";
    SendFrom(1, MatchEventCode::NextPlayerTurn, NextPlayerTurnEvent{2}.Encode());
    EXPECT_EQ(Flow().currentPlayerIndex, 1) << "K3's seat does not hold the turn";

    SendFrom(0, MatchEventCode::NextPlayerTurn, NextPlayerTurnEvent{1}.Encode());
    EXPECT_EQ(Flow().currentPlayerIndex, 2);
    SendFrom(0, MatchEventCode::NextPlayerTurn, NextPlayerTurnEvent{1}.Encode());
    EXPECT_EQ(Flow().currentPlayerIndex, 2) << "a late duplicate changes nothing";
}

// This device (K5) with the client of K2 and a computer seat, which has the first turn; K2's client is
// ahead of this one and sends what the tests give it.
class AheadOfAComputersTurn : public MatchFixture {
  protected:
    // Sorted by id, K1_BOT has seat 0, K2 seat 1 and K5, the local player, seat 2. The computer
    // therefore plays first and K2 follows it. The ready count covers only the two humans.
    void SetUp() override {
        OpenRoom("K5", {"K2"});
        GameManager::Instance().readyPlayersCount = 2;
        StartMatch("K5", {"K2", "K1_BOT"}, MyGameMode::Classic, 0);
        driver.Advance(0.15);
    }
};

// This client can still play a computer's turn (its delays, its walks) when the next player's client,
// ahead of it, has already rolled, moved and ended its turn: those events wait for that seat's turn here
// and are then played in their order, none dropped for being early.
TEST_F(AheadOfAComputersTurn, ARollMoveAndTurnEndThatComeDuringAComputersTurnArePlayedInTheirTurn) {
    const int k2 = SeatOf("K2");
    ASSERT_EQ(Flow().currentPlayerIndex, SeatOf("K1_BOT"));

    // A roll carries its value and the seat, a move the pawn, the seat and the steps. All five
    // events arrive while seat 0 still plays, so they have to be kept in the order sent.
    SendFrom(0, EnumGame::DiceRoll, DiceRollEvent{6, k2}.Encode());
    SendFrom(0, EnumGame::PawnMove, PawnMoveEvent{2, k2, 6}.Encode());
    SendFrom(0, EnumGame::DiceRoll, DiceRollEvent{3, k2}.Encode());
    SendFrom(0, EnumGame::PawnMove, PawnMoveEvent{2, k2, 3}.Encode());
    SendFrom(0, MatchEventCode::NextPlayerTurn, NextPlayerTurnEvent{k2}.Encode());
    const auto& pawn = *Seat(k2).pawns[2]->GetComponent<LudoPawnController>();
    EXPECT_EQ(pawn.currentPosition, -1) << "nothing is played before K2's turn";

    // K2's stored turn is played as soon as the computer's ends. The six takes pawn 2 from -1 in
    // the yard to 0, and the three takes it on to 3.
    AdvanceUntil([&] { return Flow().currentPlayerIndex == SeatOf("K5"); }, 20);
    EXPECT_EQ(Flow().currentPlayerIndex, SeatOf("K5")) << "K2's turn end passed the turn on";
    // The turn can pass on while the pawn is still walking, so its position is read only after two
    // more seconds.
    driver.Advance(2);
    EXPECT_EQ(pawn.currentPosition, 3) << "the six brought the pawn out, the three moved it on";
}

// A client that is ahead can place its player while a computer's last move, played here without events,
// is still to come: that finish waits for the computer's turn to end here, so both clients give the same
// places.
TEST_F(AheadOfAComputersTurn, AFinishThatComesDuringAComputersTurnIsTakenInItsPlayersTurn) {
    ASSERT_EQ(Flow().currentPlayerIndex, SeatOf("K1_BOT"));

    SendFrom(0, MatchEventCode::FinishedGame, FinishedGameEvent{"K2"}.Encode());
    EXPECT_TRUE(Flow().playersFinished.empty()) << "the computer's turn runs here first";
    // Places the computer by hand while K2's finish is still waiting. Had that finish been taken
    // on arrival, K2 would stand first here and second on no other client's list.
    Flow().SetFinishGame("K1_BOT", false);  // its last pawn came home here

    AdvanceUntil([&] { return Flow().playersFinished.size() >= 2; }, 20);
    // The loop stops at two or more places, but three are expected: once the computer and K2 are
    // placed, K5 is the only one left and takes the last place in the same step.
    ASSERT_EQ(Flow().playersFinished.size(), 3u) << "the local player is left, last";
    EXPECT_EQ(Flow().playersFinished[0]->id, "K1_BOT");
    EXPECT_EQ(Flow().playersFinished[1]->id, "K2") << "taken after the computer's turn";
    EXPECT_EQ(Flow().playersFinished[2]->id, "K5");
}

// A client that is ahead can finish, pass his last turn and leave while that turn still waits here for a
// computer's turn to end: his departure waits behind what he sent before leaving, so he takes his place here
// as on every other client.
TEST_F(AheadOfAComputersTurn, APlayerWhoLeavesAfterFinishingAheadOfThisClientStillTakesHisPlace) {
    const int k2 = SeatOf("K2");
    ASSERT_EQ(Flow().currentPlayerIndex, SeatOf("K1_BOT"));

    SendFrom(0, MatchEventCode::FinishedGame, FinishedGameEvent{"K2"}.Encode());
    SendFrom(0, MatchEventCode::NextPlayerTurn, NextPlayerTurnEvent{k2}.Encode());
    // The departure comes last, after the finish and the turn end, and has to keep that position.
    // Handled at once, it would remove K2's seat before his finish was taken, and he would get no
    // place.
    PeerLeaves(0);
    EXPECT_TRUE(Panel(k2).Active) << "the computer's turn runs here first";

    AdvanceUntil([&] { return Flow().currentPlayerIndex == SeatOf("K5"); }, 20);
    // One place only: K5 and the computer are both still playing, so nobody is put last yet.
    ASSERT_EQ(Flow().playersFinished.size(), 1u);
    EXPECT_EQ(Flow().playersFinished[0]->id, "K2") << "K2 finished before he left";
    EXPECT_TRUE(Panel(k2).finished);
    EXPECT_FALSE(Flow().FinishWindowActive) << "the local player plays on against the computer";
}

// A roll and the turn end that follow it can come together: the turn passes to the computer at once while
// the replayed dice still spins. When it stops it must not play the roll on the computer's turn.
TEST_F(MatchFixture, AReplayedDiceThatStopsAfterItsTurnPassedLeavesTheComputersTurnAlone) {
    OpenRoom("K5", {"K2"});
    GameManager::Instance().readyPlayersCount = 2;
    StartMatch("K5", {"K2", "K3_BOT"}, MyGameMode::Classic, 0);
    driver.Advance(0.15);
    const int k2 = SeatOf("K2");
    const int computer = SeatOf("K3_BOT");
    ASSERT_EQ(Flow().currentPlayerIndex, k2);
    // The computer must sit directly after K2, so that his turn end passes the turn to it.
    ASSERT_EQ(computer, k2 + 1);

    int computerRolls = 0;
    Seat(computer).dice->GetComponent<GameDiceController>()->onRollStarted = [&](int) { ++computerRolls; };
    SendFrom(0, EnumGame::DiceRoll, DiceRollEvent{3, k2}.Encode());
    SendFrom(0, MatchEventCode::NextPlayerTurn, NextPlayerTurnEvent{k2}.Encode());
    // No time has been advanced since the roll, so the dice of K2 is still spinning while the turn
    // already belongs to the computer.
    ASSERT_EQ(Flow().currentPlayerIndex, computer);
    AdvanceUntil([&] { return Flow().currentPlayerIndex != computer; }, 10, 0.05);
    EXPECT_NE(Flow().currentPlayerIndex, computer);
    // If K2's roll were played when his dice stops, the computer's turn would end without a roll
    // of its own, and the count would still be 0.
    EXPECT_GE(computerRolls, 1) << "the computer's turn was ended by K2's three before it rolled";
}

// A client whose board opens late (its stake request, a slow device) gets the first player's whole turn
// before its own ready wait is over: it is played once the first turn has begun here.
TEST_F(MatchFixture, TheFirstPlayersTurnThatComesBeforeTheReadyWaitEndsIsPlayedAfterIt) {
    OpenRoom("K5", {"K2"});
    // With no player counted as ready the wait goes on, so K2's events surely arrive before the
    // first turn has begun.
    GameManager::Instance().readyPlayersCount = 0;
    StartMatch("K5", {"K2"}, MyGameMode::Classic, 0);
    const int k2 = SeatOf("K2");
    ASSERT_EQ(k2, 0) << "K2 has the first turn";
    SendFrom(0, EnumGame::DiceRoll, DiceRollEvent{6, k2}.Encode());
    SendFrom(0, EnumGame::PawnMove, PawnMoveEvent{1, k2, 6}.Encode());
    SendFrom(0, EnumGame::DiceRoll, DiceRollEvent{2, k2}.Encode());
    SendFrom(0, EnumGame::PawnMove, PawnMoveEvent{1, k2, 2}.Encode());
    SendFrom(0, MatchEventCode::NextPlayerTurn, NextPlayerTurnEvent{k2}.Encode());
    const auto& pawn = *Seat(k2).pawns[1]->GetComponent<LudoPawnController>();
    EXPECT_EQ(pawn.currentPosition, -1) << "nothing is played before the match has begun here";
    EXPECT_FALSE(Flow().AllPlayersReady);

    // Both players now count as ready. The wait ends, the first turn begins, and the stored events
    // are played: the six brings pawn 1 to position 0 and the two moves it to 2.
    GameManager::Instance().readyPlayersCount = 2;
    driver.Advance(0.3);
    ASSERT_TRUE(Flow().AllPlayersReady);
    EXPECT_EQ(Flow().currentPlayerIndex, SeatOf("K5")) << "K2's first turn was played, then passed on";
    driver.Advance(2);
    EXPECT_EQ(pawn.currentPosition, 2);
}

// While another player's turn runs, an event of a third seat is stale or false: it is dropped, and it does
// not hold up the turn's own events behind it.
TEST_F(RoomEvents, AnotherSeatsTurnEndDuringARemoteTurnDoesNotHoldUpThatTurn) {
    // K3 ends a turn he does not hold. Were the event kept instead of dropped, it would apply as
    // soon as his turn began and the turn would move on from seat 2 to seat 0.
    SendFrom(1, MatchEventCode::NextPlayerTurn, NextPlayerTurnEvent{2}.Encode());
    SendFrom(0, MatchEventCode::NextPlayerTurn, NextPlayerTurnEvent{1}.Encode());
    EXPECT_EQ(Flow().currentPlayerIndex, 2);
}

TEST_F(RoomEvents, ATurnEndAfterTheResultsChangesNothing) {
    // Opens the results directly, without any finish. The turn end that follows would be valid in
    // a running match, so the open results are the reason it is ignored.
    Flow().ShowGameFinishWindow();
    SendFrom(0, MatchEventCode::NextPlayerTurn, NextPlayerTurnEvent{1}.Encode());
    EXPECT_EQ(Flow().currentPlayerIndex, 1);
}

TEST_F(RoomEvents, APlayerSendsOnlyHisOwnPawnsBackToTheYard) {
    const int k2 = SeatOf("K2");
    const int k3 = SeatOf("K3");
    // Puts pawn 1 of each seat on the track, so that a return to the yard shows as a change to -1.
    testing::Put(Seat(k2), 1, 5);
    testing::Put(Seat(k3), 1, 7);
    const auto position = [&](int seat) {
        return Seat(seat).pawns[1]->GetComponent<LudoPawnController>()->currentPosition;
    };
    // The event names the seat and the pawn. The sender must own the seat: K2 naming K3's seat
    // changes nothing, while the same event for his own seat works.
    SendFrom(0, EnumGame::PawnRemove, PawnRemoveEvent{k3, 1}.Encode());
    EXPECT_EQ(position(k3), 7) << "K2 cannot send K3's pawn back";
    SendFrom(0, EnumGame::PawnRemove, PawnRemoveEvent{k2, 1}.Encode());
    EXPECT_EQ(position(k2), -1);
}

TEST_F(RoomEvents, APhraseWithTheSeparatorArrivesWholeInTheSendersBubble) {
    // Event fields are joined with semicolons, as in the turn end "1;0", and this phrase contains
    // one itself. A plain split would cut it apart and could also spoil the sender's id.
    SendFrom(0, MatchEventCode::SendChatMessage, ChatMessageEvent{";D", "K2"}.Encode());
    const PlayerObject& k2 = Seat(SeatOf("K2"));
    EXPECT_TRUE(k2.ChatBubble->activeSelf());
    EXPECT_TRUE(k2.ChatBubbleText->activeSelf());
    EXPECT_FALSE(k2.ChatbubbleImage->activeSelf());
    EXPECT_EQ(k2.ChatBubbleText->GetComponent<Text>()->text, ";D");
}

// There are 72 pictures, so the last index is 71. A number from another client may lie beyond it
// and is brought down to the last picture instead of being used as an index.
TEST_F(RoomEvents, AnEmojiBeyondTheLastPictureShowsTheLastOne) {
    SendFrom(1, MatchEventCode::SendChatEmojiMessage, ChatEmojiEvent{500, "K3"}.Encode());
    const PlayerObject& k3 = Seat(SeatOf("K3"));
    EXPECT_TRUE(k3.ChatbubbleImage->activeSelf());
    EXPECT_EQ(k3.ChatbubbleImage->GetComponent<Image>()->sprite, Flow().emojiSprites.back());
    EXPECT_EQ(Flow().emojiSprites.size(), 72u);
}

// The id inside the event must be that of the client who sent it. K3 can neither speak nor finish
// for K2, while the same finish sent by K2 himself is taken.
TEST_F(RoomEvents, MessagesAndFinishesSpeakingForSomeoneElseAreDropped) {
    SendFrom(1, MatchEventCode::SendChatMessage, ChatMessageEvent{"Hi", "K2"}.Encode());
    EXPECT_FALSE(Seat(SeatOf("K2")).ChatBubble->activeSelf());
    SendFrom(1, MatchEventCode::FinishedGame, FinishedGameEvent{"K2"}.Encode());
    EXPECT_TRUE(Flow().playersFinished.empty());

    SendFrom(0, MatchEventCode::FinishedGame, FinishedGameEvent{"K2"}.Encode());
    ASSERT_EQ(Flow().playersFinished.size(), 1u);
    SendFrom(0, MatchEventCode::FinishedGame, FinishedGameEvent{"K2"}.Encode());
    EXPECT_EQ(Flow().playersFinished.size(), 1u) << "a seat finishes once";
}

TEST_F(RoomEvents, APlayerWhoLeftTakesNoPlaceAndIsNotInTheResults) {
    // K3 leaves during K2's turn, so his seat stays active for now and still counts as playing.
    // That is why K2's finish alone does not open the results.
    PeerLeaves(1);
    EXPECT_TRUE(Panel(SeatOf("K3")).Active) << "K2's client plays on: K3's seat waits for its turn";
    SendFrom(0, MatchEventCode::FinishedGame, FinishedGameEvent{"K2"}.Encode());
    EXPECT_FALSE(Flow().FinishWindowActive);
    // K2's turn end starts K3's turn, which removes his seat. Only K1 is left then, so he is
    // placed second and the match ends.
    SendFrom(0, MatchEventCode::NextPlayerTurn, NextPlayerTurnEvent{1}.Encode());

    EXPECT_FALSE(Panel(SeatOf("K3")).Active) << "K3's seat went as its turn began";
    ASSERT_TRUE(Flow().FinishWindowActive) << "the local player was the last one playing";
    ASSERT_EQ(Flow().playersFinished.size(), 2u);
    EXPECT_EQ(Flow().playersFinished[0]->id, "K2");
    EXPECT_EQ(Flow().playersFinished[1]->id, "K1");
    auto& results = *Flow().GameFinishWindow->GetComponent<GameFinishWindowController>();
    EXPECT_TRUE(results.AvatarsMain[1]->activeSelf());
    // Row 2 would be the third place, which stays hidden because only two players were placed.
    EXPECT_FALSE(results.AvatarsMain[2]->activeSelf()) << "no row for the player who left";
}

// A seat whose player left plays no more: the turn order the rules keep passes it by from then on.
TEST_F(RoomEvents, TheSeatOfAPlayerWhoLeftIsPassedByInTheTurnsThatFollow) {
    PeerLeaves(1);
    SendFrom(0, MatchEventCode::NextPlayerTurn, NextPlayerTurnEvent{1}.Encode());
    ASSERT_EQ(Flow().currentPlayerIndex, SeatOf("K1")) << "K3's seat went as its turn began";
    // Ends the local player's own turn, which takes the turn from seat 0 to seat 1 and so starts a
    // second round without K3.
    Flow().SendFinishTurn();
    ASSERT_EQ(Flow().currentPlayerIndex, SeatOf("K2"));

    SendFrom(0, MatchEventCode::NextPlayerTurn, NextPlayerTurnEvent{1}.Encode());
    EXPECT_EQ(Flow().currentPlayerIndex, SeatOf("K1")) << "K3's seat is passed by";
}

// A departure waits for the leaver's next turn, but once nobody else plays no turn is passed on: the
// seats of the players who left go as soon as the last other player finishes, and the match ends.
TEST_F(RoomEvents, APlayerWhoLeftWhileTheLastOtherPlayerPlayedDoesNotHoldUpTheEnd) {
    // It is K2's turn, yet the local player is placed first: SetFinishGame goes by the id it is
    // given, not by the current seat. K2 is then the only one still playing whose client is
    // connected.
    Flow().SetFinishGame("K1", true);  // the local player has finished and watches
    PeerLeaves(1);
    EXPECT_TRUE(Panel(SeatOf("K3")).Active) << "K2's client plays on: K3's seat waits for its turn";
    // No turn end follows this finish, so K3's seat cannot wait for a turn to begin and must go
    // now. He gets no place.
    SendFrom(0, MatchEventCode::FinishedGame, FinishedGameEvent{"K2"}.Encode());

    ASSERT_TRUE(Flow().FinishWindowActive) << "nobody is left to pass K3 a turn";
    ASSERT_EQ(Flow().playersFinished.size(), 2u);
    EXPECT_EQ(Flow().playersFinished[0]->id, "K1");
    EXPECT_EQ(Flow().playersFinished[1]->id, "K2");
    EXPECT_FALSE(Panel(SeatOf("K3")).Active);
}

// A client waiting in a leaver's turn when the news comes has counted that turn; one that hears of it
// earlier counts it too as it begins, before the seat goes: the turn numbers of the digests stay alike.
TEST_F(RoomEvents, TheTurnOfASeatWhosePlayerLeftIsCountedAsItBegins) {
    PeerLeaves(1);
    SendFrom(0, MatchEventCode::NextPlayerTurn, NextPlayerTurnEvent{1}.Encode());

    // Collects the digests this client sent out, as the first peer received them, in their order
    // of arrival.
    std::vector<BoardDigestEvent> digests;
    for (const auto& [code, content] : ReceivedBy(0)) {
        if (code == kBoardDigestCode) {
            digests.push_back(*BoardDigestEvent::Decode(content, 3));
        }
    }
    ASSERT_GE(digests.size(), 3u);
    // Points at the last two digests, which the size check above guarantees to exist. The first is
    // for K3's turn and the second for K1's, with a turn number one higher, so K3's brief turn was
    // counted too.
    const auto last = digests.end() - 2;
    EXPECT_EQ(last[0].seat, SeatOf("K3")) << "K3's turn began";
    EXPECT_EQ(last[1].seat, SeatOf("K1")) << "and passed on as his seat went";
    EXPECT_EQ(last[1].turn, last[0].turn + 1);
    EXPECT_FALSE(Panel(SeatOf("K3")).Active);
}

TEST_F(RoomEvents, AFriendRequestOpensTheDialogOnlyForItsTargetAndWhenRequestsAreOn) {
    GameObject* panel = Flow().invitiationDialog->Find("Panel");
    SendFrom(0, MatchEventCode::AddFriend, AddFriendEvent{"K2", "Ann", "K3"}.Encode());
    EXPECT_FALSE(panel->activeSelf()) << "meant for K3";
    // A value of 1 switches friend requests off and 0 switches them on. The request is the same in
    // both cases, so only the setting decides whether the dialog opens.
    engine.settings().SetInt(StaticStrings::FriendsRequestesKey, 1);
    LogCapture log;
    SendFrom(0, MatchEventCode::AddFriend, AddFriendEvent{"K2", "Ann", "K1"}.Encode());
    EXPECT_TRUE(log.Contains("Invitations OFF"));
    EXPECT_FALSE(panel->activeSelf());
    engine.settings().SetInt(StaticStrings::FriendsRequestesKey, 0);
    SendFrom(0, MatchEventCode::AddFriend, AddFriendEvent{"K2", "Ann", "K1"}.Encode());
    EXPECT_TRUE(panel->activeSelf());
}

// A sequence the match cannot use, and a name that becomes part of the test's name and so must
// consist of letters, digits or underscores.
struct SequenceCase {
    const char* name;
    std::string sequence;
};

// A sequence of one entry more than the board's match state keeps.
std::string LongerThanTheMatchKeeps() {
    std::string dice = "1";
    std::string delays = "2.0";
    // The strings start with one entry and the loop adds as many as the capacity, so each list is
    // one too long. With a capacity of 3 the dice list would be "1,1,1,1". The dice come before
    // the semicolon, the delays after it.
    for (int entry = 1; entry <= rules::kComputerSequenceCapacity; ++entry) {
        dice += ",1";
        delays += ",2.0";
    }
    return dice + ";" + delays;
}

class UnusableSequence : public MatchFixture, public ::testing::WithParamInterface<SequenceCase> {};

// Computer seats play from the room's pre-drawn sequence; a sequence that was refused or that the board
// cannot keep would leave them never rolling. The match is left at once, with the connection-lost dialog,
// instead of stalling.
TEST_P(UnusableSequence, AComputerSeatWithoutAUsableSequenceLeavesTheRoomWithTheConnectionLostDialog) {
    OpenRoom("K1", {"K2"});
    GameObject& root = engine.CreateObject("ConnectionLost");
    auto& dialog = root.AddComponent<ConnectionLostController>();
    dialog.canvas = &root.CreateChild("Canvas");
    // The dialog starts hidden, so that seeing it active later proves the match opened it.
    dialog.canvas->SetActive(false);
    driver.StepOnce();
    // The sequence must be handed over before StartMatch, because the match checks it as it starts
    // with a computer seat.
    GameManager::Instance().backendManager->extractBotMoves(GetParam().sequence);
    GameManager::Instance().readyPlayersCount = 2;
    LogCapture log;
    StartMatch("K1", {"K2", "K3_BOT"});
    driver.StepOnce();

    EXPECT_TRUE(log.Contains("Leaving the match: the room's computer-player sequence was refused"));
    EXPECT_TRUE(dialog.canvas->activeSelf());
    EXPECT_EQ(engine.scenes().activeSceneName(), "MenuScene");
    // The client has to be out of the room as well, not only back in the menu.
    EXPECT_FALSE(LocalClient()->InRoom());
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableSequence,
                         ::testing::Values(SequenceCase{"Unparsable", "1,2,x;2.0"},
                                           SequenceCase{"LongerThanTheMatchKeeps",
                                                        LongerThanTheMatchKeeps()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MatchFixture, ATwoSeatOpponentLeavingBeforeAnyFinishGivesTheLocalPlayerFirstPlace) {
    OpenRoom("K1", {"K2"});
    GameManager::Instance().readyPlayersCount = 2;
    StartMatch("K1", {"K2"});
    driver.Advance(0.15);
    // K2 is the only opponent, so his departure is not kept for a later turn. The local player is
    // placed first at once, and the list holds one name because the leaver gets no place.
    PeerLeaves(0);

    GameGUIController& flow = Flow();
    EXPECT_TRUE(flow.FinishWindowActive);
    ASSERT_EQ(flow.playersFinished.size(), 1u);
    EXPECT_EQ(flow.playersFinished[0]->id, "K1");
    EXPECT_TRUE(Panel(SeatOf("K2")).leftRoomObject->activeSelf());
    const auto stakes = WalletCalls("stake");
    ASSERT_EQ(stakes.size(), 1u);
    EXPECT_EQ(stakes[0].room, LocalClient()->RoomName()) << "an online match stakes by its room";
    EXPECT_EQ(Reports(), (std::vector<std::vector<std::string>>{{"K1"}}));
}

TEST_F(MatchFixture, ClickingTheAvatarOfASeatThatLeftOpensNothing) {
    StartMatch("K1", {"K2", "K3_BOT"});  // K2 is missing: offline nobody is in a room
    // K2 counts as gone only once the ready wait has passed, so the click comes after it.
    driver.Advance(0.15);
    // The seat that left is clicked first, since the window opened by the second click would hide
    // a mistake here.
    Flow().ButtonClick("K2");
    EXPECT_FALSE(Flow().PlayerInfoWindow->GetComponent<PlayerInfoController>()->IsShowing());
    Flow().ButtonClick("K3_BOT");
    EXPECT_TRUE(Flow().PlayerInfoWindow->GetComponent<PlayerInfoController>()->IsShowing());
}

TEST_F(MatchFixture, AddingAComputerAsFriendShowsTheNoticeWithoutAskingTheBackend) {
    StartMatch("K1", {"K2_BOT"});
    // The friend button takes no id, so the player it acts on is the one whose avatar was clicked
    // before.
    Flow().ButtonClick("K2_BOT");
    LogCapture log;
    Flow().AddFriendButtonClick();
    EXPECT_TRUE(log.Contains("Add Friend - It's bot!"));
    EXPECT_TRUE(Flow().addedFriendWindow->activeSelf());
}

}  // namespace
}  // namespace tiravel
