/*
 * Checks how a seat obtains its player record, and how GameManager clears the state of a match. A
 * computer seat has an invented record as soon as it is constructed, while a human seat asks the
 * backend and stays without one until the driver steps. The seat may be destroyed while that
 * answer is still on its way.
 */
#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "core/PlayerObject.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"
#include "tests/support/InMemoryBackend.h"

namespace tiravel {
namespace {

using testing::InMemoryBackend;
using testing::InMemoryBackendStore;

TEST(PlayerObject, AComputerSeatInventsItsRecordWithoutAskingTheBackend) {
    // The fixed seed makes the invented record the same on every run.
    Engine engine({.settingsFile = {}, .randomSeed = 7});
    InMemoryBackendStore store;
    InMemoryBackend backend(store, engine.dispatcher());
    engine.services().backend = &backend;
    // Makes the next GetUserData fail, so a valid record cannot have come from the backend.
    // Nothing steps the engine here either, so the record has to exist when the constructor
    // returns.
    store.FailNext("GetUserData", testing::BackendErrors::AccountNotFound());

    PlayerObject bot("Bot", "3_BOT", {});
    ASSERT_TRUE(bot.isBot);
    ASSERT_TRUE(bot.data);
    EXPECT_GE(bot.data->GetPlayedGamesCount(), 500);
    EXPECT_LE(bot.data->GetPlayedGamesCount(), 999);
    EXPECT_EQ(bot.data->GetTotalEarnings() % 100, 0);
    EXPECT_EQ(bot.data->GetAvatarIndex(), "0");
}

TEST(PlayerObject, AHumanSeatGetsItsRecordFromTheBackendAndIgnoresAnAnswerAfterItIsGone) {
    Engine engine;
    HeadlessDriver driver(engine);
    InMemoryBackendStore store;
    InMemoryBackend backend(store, engine.dispatcher());
    engine.services().backend = &backend;
    std::string id;
    backend.LoginWithCustomId("7A3F1", "d", true, [&](const LoginResult& r) { id = r.playerId; }, {});
    driver.StepOnce();
    // Stores a value that can be recognised before the seat is made; the 900 read below can then
    // only come from the account.
    backend.UpdateUserData({{"Coins", "900"}}, UserDataVisibility::Public, {}, {});
    driver.StepOnce();

    auto human = std::make_unique<PlayerObject>("Ana", id, Sprite{});
    EXPECT_FALSE(human->isBot);
    EXPECT_FALSE(human->data) << "the record is not there before the answer";
    driver.StepOnce();
    ASSERT_TRUE(human->data);
    EXPECT_EQ(human->data->GetCoins(), 900);

    auto leaver = std::make_unique<PlayerObject>("Ana", id, Sprite{});
    // The constructor has already sent its request, so the seat goes away with the answer pending.
    // No EXPECT follows: getting through the step is the check.
    leaver.reset();
    driver.StepOnce();  // the answer for the destroyed seat must not touch it
}

TEST(GameManager, ResetAllDataClearsTheSeatsOfTheLastMatch) {
    Engine engine;
    GameManager::ResetInstanceForTests();
    GameManager& game = GameManager::Instance();
    // The fields are first given values that differ from the expected ones, so the reset has to
    // change them.
    game.offlineMode = true;
    game.currentPlayersCount = 4;
    game.readyPlayersCount = 3;
    game.PlayersIDs.push_back("x");
    game.resetAllData();
    EXPECT_FALSE(game.offlineMode);
    EXPECT_EQ(game.currentPlayersCount, 0);
    // The ready count goes back to 1 and not to 0, unlike the count of current players.
    EXPECT_EQ(game.readyPlayersCount, 1);
    EXPECT_TRUE(game.PlayersIDs.empty());
}

}  // namespace
}  // namespace tiravel
