/*
 * Drives the dice and the super-dice panel on a table with one local human (seat 0) and one
 * computer (seat 1). The number of super dice is kept twice: in the game's player record and in
 * superDiceOnServer, which the wallet callback of the in-memory store spends from. A choice goes
 * from the panel to the backend, and the reply changes the record on a later driver step, so
 * several tests look at the state both before and after StepOnce. Turn passing is off, so
 * finishing a turn does not hand it to the other seat.
 */
#include <gtest/gtest.h>

#include "core/StaticStrings.h"
#include "ludo/GameDiceController.h"
#include "ludo/GamePowerPlay.h"
#include "ludo/LudoGameController.h"
#include "ludo/LudoPawnController.h"
#include "online/BackendManager.h"
#include "platform/Audio.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/services/Vibration.h"
#include "tests/ludo/LudoTable.h"
#include "tests/support/InMemoryBackend.h"

namespace tiravel::testing {
namespace {

struct CountingVibration : IVibration {
    void Vibrate() override { ++buzzes; }
    int buzzes = 0;
};

// The table is declared first because the backend needs its dispatcher. Members are destroyed in
// reverse, so the table is still there when the store and the backend go.
class Dice : public ::testing::Test {
  protected:
    Dice() {
        table.flow->passTurns = false;
        table.engine.services().backend = &backend;
        backend.LoginWithCustomId(StaticStrings::BackendTitleID, "device", true, {}, {});
        store.wallet = [this](const InMemoryBackendStore::WalletCall& call) { return SpendOnServer(call); };
    }
    // The table's engine outlives the backend member, so the pointer is cleared here, before the
    // backend is destroyed.
    ~Dice() override { table.engine.services().backend = nullptr; }

    // The record and the server agree on `count` super dice.
    void OwnSuperDice(int count) {
        // Replaces the whole record, so other player data set before this call is lost.
        GameManager::Instance().myPlayerData = MyPlayerData(
            UserDataMap{{std::string(MyPlayerData::SuperSixKey), {std::to_string(count)}}}, false);
        superDiceOnServer = count;
    }
    // The server spends what the player owns there, never more.
    WalletReply SpendOnServer(const InMemoryBackendStore::WalletCall& call) {
        // With 1 on the server a call for 1 passes, as 1 is not more than 1, and leaves 0; the
        // next call for 1 throws. An unknown operation gets the same error.
        if (call.op != "usePowerUp SuperSix" || call.count > superDiceOnServer) {
            throw BackendError{"not enough SuperSix", "InsufficientBalance", 1060, ""};
        }
        superDiceOnServer -= call.count;
        WalletReply reply;
        // The reply carries the balance that is left, not the amount spent: 2 owned and 1 spent
        // gives "1".
        reply.values = {{std::string(MyPlayerData::SuperSixKey), std::to_string(superDiceOnServer)}};
        return reply;
    }
    int SuperDiceInRecord() const { return GameManager::Instance().myPlayerData.GetSuperSix(); }
    const std::vector<std::string>& Played() {
        return dynamic_cast<RecordingAudioOutput&>(table.engine.audio().output()).played();
    }

    LudoTable table{TableOptions::Of({"A", "B_BOT"}, "A")};
    InMemoryBackendStore store;
    InMemoryBackend backend{store, table.engine.dispatcher()};
    int superDiceOnServer = 0;
};

TEST_F(Dice, TheLocalDiceRollsPlaysItsAnimationThenShowsTheFace) {
    table.GiveTurnTo(0);
    GameDiceController& dice = table.Dice(0);
    ASSERT_TRUE(dice.button->CanPress());
    ASSERT_FALSE(dice.notInteractable->activeSelf()) << "the current seat's dice is lit";
    dice.button->Press();
    EXPECT_FALSE(dice.button->interactable) << "one roll per press";
    EXPECT_FALSE(dice.arrowObject->activeSelf());
    EXPECT_TRUE(dice.diceAnim->activeSelf());
    EXPECT_FALSE(dice.diceValueObject->activeSelf());
    // A little over the 0.5 seconds that RollAsLocalHuman allows for the same animation.
    table.driver.Advance(0.52);
    EXPECT_FALSE(dice.diceAnim->activeSelf());
    ASSERT_TRUE(dice.diceValueObject->activeSelf());
    // The face is random, so the test checks its range and derives the sprite name from it: 4
    // steps need dice_4.
    EXPECT_GE(dice.steps, 1);
    EXPECT_LE(dice.steps, 6);
    EXPECT_EQ(dice.diceValueObject->GetComponent<Image>()->sprite.name, "dice_" + std::to_string(dice.steps));
    EXPECT_EQ(table.board.controller->steps, dice.steps) << "handed to the turn controller";
}

TEST_F(Dice, TappingTheDiceOfAnotherSeatDoesNothing) {
    table.GiveTurnTo(0);
    GameDiceController& other = table.Dice(1);
    // Called directly, not through the button, so the refusal has to come from RollDice itself.
    other.RollDice();
    EXPECT_FALSE(other.diceAnim->activeSelf());
    EXPECT_TRUE(other.notInteractable->activeSelf());
}

TEST_F(Dice, AChosenSuperDiceValueIsTheNextRollOnlyAndSpendsOneSuperDice) {
    OwnSuperDice(2);
    GamePowerPlay& power = *table.board.powerPlay;
    power.SuperDice();
    EXPECT_FALSE(power.superDiceLock->activeSelf());
    power.SuperDiceValue(6);
    EXPECT_EQ(power.iconCount->text, "1") << "counted spent at once";
    EXPECT_EQ(SuperDiceInRecord(), 2) << "the record waits for the server";
    // The step delivers the server's reply; until then only the panel's count has dropped, from 2
    // to 1.
    table.driver.StepOnce();
    EXPECT_EQ(SuperDiceInRecord(), 1);
    EXPECT_EQ(power.iconCount->text, "1");
    ASSERT_EQ(store.walletCalls.size(), 1u);
    EXPECT_EQ(store.walletCalls[0].count, 1);

    LogCapture log;
    table.GiveTurnTo(0);
    table.Dice(0).RollDice();
    // No time has passed since RollDice: the value is fixed when the roll starts, before the
    // animation ends.
    EXPECT_EQ(table.Dice(0).steps, 6);
    EXPECT_TRUE(log.Contains("Value: 6"));
    EXPECT_FALSE(power.superDice) << "a further roll is random again";
}

TEST_F(Dice, TheSuperDiceWindowOpensFromItsButtonAndClosesOnAChoice) {
    OwnSuperDice(1);
    GameObject& panel = *table.board.superDicePanel;
    GameObject& window = *panel.Find("SuperDiceWindow");
    ASSERT_FALSE(window.activeSelf());
    LogCapture log;
    panel.Find("SuperDiceButton")->GetComponent<Button>()->Press();
    EXPECT_TRUE(window.activeSelf());
    EXPECT_EQ(log.Count("Super Dice Enable"), 1u);
    window.Find("Value4")->GetComponent<Button>()->Press();
    EXPECT_FALSE(window.activeSelf());
    EXPECT_TRUE(log.Contains("Super dice number selected 4"));
    EXPECT_EQ(table.board.powerPlay->superDiceValue, 4);
}

TEST_F(Dice, TheLockTakesTheClicksOnTheValuesWhileNoSuperDiceIsOwned) {
    GameObject& window = *table.board.superDicePanel->Find("SuperDiceWindow");
    const Vec2 four = window.Find("Value4")->WorldPosition();
    for (const int owned : {0, 1}) {
        OwnSuperDice(owned);
        table.board.powerPlay->SuperDice();
        window.SetActive(true);
        EXPECT_EQ(table.board.powerPlay->superDiceLock->activeSelf(), owned == 0);
        LogCapture log;
        // Clicks at a place on the screen, so whatever lies on top there takes it. A press on the
        // button object would not show whether the lock covers it.
        table.driver.Click(four);
        table.driver.StepOnce();
        EXPECT_EQ(log.Contains("Super dice number selected 4"), owned > 0) << owned << " owned";
        window.SetActive(false);
    }
}

// The lock is not the only guard: a choice that reaches the panel without a super dice left is refused,
// and asks the server nothing.
TEST_F(Dice, TheSuperDiceCountNeverGoesBelowZero) {
    OwnSuperDice(0);
    GamePowerPlay& power = *table.board.powerPlay;
    power.SuperDiceValue(6);
    EXPECT_FALSE(power.superDice) << "no value is kept without a super dice";
    EXPECT_EQ(SuperDiceInRecord(), 0);
    EXPECT_EQ(power.iconCount->text, "0");
    EXPECT_TRUE(store.walletCalls.empty());
}

// The record said one was left, but the server holds none (another device spent it): the choice is
// taken back before its roll, and the panel shows the record's count again.
TEST_F(Dice, ASuperDiceTheServerRefusesIsNotSpentAndItsValueIsTakenBack) {
    OwnSuperDice(1);
    // Set after OwnSuperDice, which makes both counts equal; a call for 1 now exceeds 0 and
    // SpendOnServer throws.
    superDiceOnServer = 0;
    GamePowerPlay& power = *table.board.powerPlay;
    power.SuperDiceValue(6);
    EXPECT_TRUE(power.superDice);
    EXPECT_EQ(power.iconCount->text, "0");
    table.driver.StepOnce();
    EXPECT_FALSE(power.superDice);
    EXPECT_EQ(power.iconCount->text, "1");
    EXPECT_EQ(SuperDiceInRecord(), 1);
}

TEST_F(Dice, ADeviceWithoutAWalletKeepsNoSuperDiceValue) {
    OwnSuperDice(1);
    table.engine.services().backend = nullptr;
    GamePowerPlay& power = *table.board.powerPlay;
    power.SuperDiceValue(3);
    // Checked without a driver step: with no backend there is no reply to wait for, and the choice
    // is dropped inside SuperDiceValue.
    EXPECT_FALSE(power.superDice);
    EXPECT_EQ(power.iconCount->text, "1");
}

TEST_F(Dice, SpendingTheLastSuperDiceLocksTheValuesAgain) {
    OwnSuperDice(1);
    GamePowerPlay& power = *table.board.powerPlay;
    power.SuperDice();
    power.SuperDiceValue(5);
    // The lock is back before the server replies: the choice already counts as spent, 1 - 1 = 0.
    EXPECT_TRUE(power.superDiceLock->activeSelf()) << "no second choice on credit";
    table.driver.StepOnce();
    EXPECT_EQ(SuperDiceInRecord(), 0);
    power.SuperDice();
    EXPECT_TRUE(power.superDiceLock->activeSelf());
}

TEST_F(Dice, ATurnBeginsWithAVibrationAndTheTurnSoundUnlessVibrationsAreOff) {
    CountingVibration vibration;
    table.engine.services().vibration = &vibration;
    {
        LogCapture log;
        table.GiveTurnTo(0);
        EXPECT_TRUE(log.Contains("Vibrate"));
        EXPECT_EQ(vibration.buzzes, 1);
    }
    // The stored value 1 means vibrations are off.
    table.engine.settings().SetInt(StaticStrings::VibrationsKey, 1);
    const auto soundsBefore = std::count(Played().begin(), Played().end(), "myturn");
    LogCapture log;
    table.Dice(0).EnableShot();
    EXPECT_TRUE(log.Contains("Vibrations OFF"));
    EXPECT_EQ(vibration.buzzes, 1);
    // Compared with the count before, because a turn started earlier may have added its own sound.
    EXPECT_EQ(std::count(Played().begin(), Played().end(), "myturn"), soundsBefore + 1);
    // The local object is about to go out of scope while the engine lives on.
    table.engine.services().vibration = nullptr;
}

TEST_F(Dice, TheEndOfTheLocalTurnDisablesAndShadowsTheLocalDice) {
    table.GiveTurnTo(0);
    table.board.controller->setOpponentTurn();
    GameDiceController& dice = table.Dice(0);
    EXPECT_FALSE(dice.button->interactable);
    EXPECT_TRUE(dice.notInteractable->activeSelf());
    EXPECT_FALSE(dice.arrowObject->activeSelf());
    EXPECT_THROW(table.board.controller->CheckShot(), std::logic_error);
}

}  // namespace
}  // namespace tiravel::testing
