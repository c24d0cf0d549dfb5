/*
 * Plays matches in which several people share one device and computers fill the other seats. Start
 * stores the seats in GameManager and opens the match; the tests then click dice and pawns or, for
 * a whole match, call PlayAFrame, which presses a button the current human seat may press. The
 * checks read the flow controller: whose turn it is, who has finished, whether the match is over.
 * They also hold that such a match stakes no coins and files no report.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/MatchEvents.h"
#include "ludo/GameDiceController.h"
#include "ludo/GamePowerPlay.h"
#include "ludo/LudoPawnController.h"
#include "platform/Button.h"
#include "tests/match/MatchFixture.h"

namespace tiravel::testing {
namespace {

// Several players at one device: Ann (the device's player) and Ben are humans, the other seats computers.
class PassAndPlay : public MatchFixture {
  protected:
    // PlayPassAndPlay takes no arguments, so the device's identity, the mode and the seats must be
    // stored first. The flag beside a name is true for a computer seat.
    void Start(std::vector<GameManager::LocalSeat> seats, MyGameMode mode = MyGameMode::Classic) {
        BackendManager::BackendId = "Ann";
        GameManager& game = GameManager::Instance();
        game.mode = mode;
        game.localSeats = std::move(seats);
        game.backendManager->PlayPassAndPlay();
        driver.Advance(0.15);  // the scene starts and gives the first turn
    }
    void StartWithTwoComputers() { Start({{"Ann", false}, {"Ben", false}, {"Cid", true}, {"Dot", true}}); }

    GameDiceController& DiceOf(int seat) { return *Seat(seat).dice->GetComponent<GameDiceController>(); }
    LudoPawnController& PawnOf(int seat, int pawn) {
        return *Seat(seat).pawns[static_cast<std::size_t>(pawn)]->GetComponent<LudoPawnController>();
    }
    // Goes through the pointer position, not the button, so a control that may not answer simply
    // stays as it is; the extra step lets the click take effect.
    void Click(const Handle<GameObject>& object) {
        driver.Click(object->WorldPosition());
        driver.StepOnce();
    }
    // The seat whose turn it is rolls `value` with its own dice, by a tap on it.
    void RollAs(int seat, int value) {
        GamePowerPlay& power = *GamePowerPlay::Instance();
        // Fixes the next roll, so a test knows which moves are open. The 0.6 seconds afterwards
        // let the roll finish.
        power.superDice = true;
        power.superDiceValue = value;
        Click(Seat(seat).dice);
        driver.Advance(0.6);
    }
    // What a player at the table does now: the current human seat taps its dice, or its first highlighted
    // pawn; computer seats play themselves.
    void PlayAFrame() {
        GameGUIController& flow = Flow();
        PlayerObject& current = Seat(flow.currentPlayerIndex);
        if (!current.isBot) {
            GameDiceController& dice = DiceOf(flow.currentPlayerIndex);
            // A pressable dice means the seat still has to roll; otherwise the first pressable
            // pawn is moved. With neither pressable, the frame just passes.
            if (dice.button->CanPress()) {
                dice.button->Press();
            } else {
                for (const auto& object : current.pawns) {
                    if (auto* button = object->GetComponent<Button>(); button->CanPress()) {
                        button->Press();
                        break;
                    }
                }
            }
        }
        driver.StepOnce();
    }
};

TEST_F(PassAndPlay, TwoHumansAndTwoComputersPlayToTheEndOnOneDeviceWithoutCoins) {
    StartWithTwoComputers();
    GameGUIController& flow = Flow();
    ASSERT_EQ(flow.playerObjects.size(), 4u);
    EXPECT_EQ(Seat(0).name, "Ann");
    EXPECT_EQ(Seat(1).name, "Ben");
    EXPECT_FALSE(Seat(1).isBot);
    EXPECT_TRUE(Seat(2).isBot);

    std::set<int> humanTurns;
    int windows = 0;
    bool shown = false;
    // The frame limit turns a match that never ends into a failed assertion instead of a hang. The
    // turn's owner is noted before the frame is played, since PlayAFrame may pass the turn on.
    for (int frame = 0; frame < 2'000'000 && !flow.FinishWindowActive; ++frame) {
        if (!Seat(flow.currentPlayerIndex).isBot) {
            humanTurns.insert(flow.currentPlayerIndex);
        }
        PlayAFrame();
        if (flow.GameFinishWindow->activeSelf() && !shown) {
            shown = true;
            ++windows;
        }
    }
    ASSERT_TRUE(flow.FinishWindowActive);
    driver.Advance(5.0);
    EXPECT_EQ(windows, 1) << "the results window opens once, when the match is over";
    EXPECT_EQ(humanTurns, (std::set<int>{0, 1})) << "both human seats played their own turns";
    ASSERT_EQ(flow.playersFinished.size(), 4u) << "every seat took a place, the last one too";
    // Ids go into a set, so a seat placed twice would leave fewer than four.
    std::set<std::string> placed;
    for (const auto& seat : flow.playersFinished) {
        placed.insert(seat->id);
    }
    EXPECT_EQ(placed.size(), 4u);
    EXPECT_TRUE(WalletCalls("stake").empty()) << "no coins change hands";
    EXPECT_TRUE(Reports().empty());
}

TEST_F(PassAndPlay, AHumanSeatsDiceAndPawnsAnswerOnlyOnItsOwnTurn) {
    StartWithTwoComputers();
    GameGUIController& flow = Flow();
    ASSERT_EQ(flow.currentPlayerIndex, 0) << "Ann's turn";
    Click(Seat(1).dice);
    EXPECT_FALSE(DiceOf(1).diceAnim->activeSelf()) << "Ben's dice does not roll in Ann's turn";

    RollAs(0, 6);  // every pawn of Ann may enter: she chooses
    ASSERT_TRUE(PawnOf(0, 0).highlight->activeSelf());
    Click(Seat(1).pawns[0]);
    EXPECT_EQ(PawnOf(1, 0).currentPosition, -1) << "Ben's pawn does not answer in Ann's turn";
    // Pawn 2 is taken so that pawn 0 stays off the board at -1, which the click on it in Ben's
    // turn relies on.
    Click(Seat(0).pawns[2]);
    driver.Advance(0.5);
    EXPECT_EQ(PawnOf(0, 2).currentPosition, 0) << "Ann's own pawn does";

    RollAs(0, 2);  // after the six: the entered pawn walks alone, then the turn passes to Ben
    driver.Advance(2.0);
    ASSERT_EQ(flow.currentPlayerIndex, 1) << "Ben's turn";
    EXPECT_TRUE(DiceOf(1).button->CanPress()) << "Ben's dice is his to roll";
    EXPECT_FALSE(DiceOf(0).button->CanPress()) << "Ann's is not";
    RollAs(1, 6);
    Click(Seat(0).pawns[0]);
    EXPECT_EQ(PawnOf(0, 0).currentPosition, -1) << "Ann's pawn does not answer in Ben's turn";
    Click(Seat(1).pawns[1]);
    driver.Advance(0.5);
    EXPECT_EQ(PawnOf(1, 1).currentPosition, 0);
}

TEST_F(PassAndPlay, WhenOnlyComputersRemainTheyPlayOnAndTheLastOneTakesTheLastPlace) {
    Start({{"Ann", false}, {"Ben", false}, {"Cid", true}, {"Dot", true}});
    GameGUIController& flow = Flow();
    // FinishedGame finishes the seat whose turn it is and passes the turn on, so three calls place
    // Ann, Ben and Cid; with one seat left the match ends and Dot gets fourth place.
    flow.FinishedGame();  // Ann's last pawn came home
    EXPECT_FALSE(flow.iFinished) << "Ben still plays on this device";
    ASSERT_EQ(flow.currentPlayerIndex, 1);
    flow.FinishedGame();
    EXPECT_TRUE(flow.iFinished);
    EXPECT_FALSE(flow.FinishWindowActive) << "the computers play on";
    ASSERT_EQ(flow.currentPlayerIndex, 2);
    flow.FinishedGame();
    ASSERT_TRUE(flow.FinishWindowActive);
    ASSERT_EQ(flow.playersFinished.size(), 4u);
    EXPECT_EQ(flow.playersFinished[3]->name, "Dot");
    EXPECT_TRUE(Reports().empty());
}

TEST_F(PassAndPlay, TheNextMatchIsNotPassAndPlayAgain) {
    StartWithTwoComputers();
    // The flag lives in GameManager, which outlasts the match, so leaving has to clear it or it
    // would carry over into the next one.
    Flow().LeaveGame(false);
    driver.StepOnce();
    EXPECT_FALSE(GameManager::Instance().passAndPlay);
}

}  // namespace
}  // namespace tiravel::testing
