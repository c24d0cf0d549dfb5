/*
 * Exercises BackendManager against the shared GameManager: bot sequences, changes to the player
 * record, purchases, spent power-ups, a refused stake and a settlement. A bot sequence is drawn as
 * text by generateBotMoves, and extractBotMoves turns such a text into the dice values and delays
 * held by GameManager. Purchases and spending go to an in-memory wallet that answers through the
 * engine's dispatcher, so those tests drain it before judging the outcome. GameManager is reset
 * around each test because its state would otherwise carry over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "online/BackendManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "tests/support/InMemoryBackend.h"

namespace tiravel {
namespace {

class BotSequence : public ::testing::Test {
  protected:
    BotSequence() {
        // Comes before the component is added, because the manager registers itself in GameManager
        // and a later reset could lose that registration.
        GameManager::ResetInstanceForTests();
        backend = &engine.CreateObject("BackendManager").AddComponent<BackendManager>();
    }
    ~BotSequence() override { GameManager::ResetInstanceForTests(); }

    // The fixed seed makes the draws repeatable, so checks on the spread of values don't vary from
    // run to run.
    Engine engine{EngineOptions{.settingsFile = {}, .randomSeed = 42}};
    // Points at the component attached to the engine's object; the fixture does not delete it.
    BackendManager* backend = nullptr;
};

TEST_F(BotSequence, HasAHundredValuesAndAHundredDelaysInItsTextForm) {
    const std::string text = backend->generateBotMoves();
    // A hundred values need 99 commas and a hundred delays another 99, which makes 198; the single
    // semicolon separates the two lists.
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 198);
    EXPECT_EQ(std::count(text.begin(), text.end(), ';'), 1);
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_NE(text.back(), ',');

    backend->extractBotMoves(text);
    const GameManager& game = GameManager::Instance();
    ASSERT_EQ(game.botDiceValues.size(), 100u);
    ASSERT_EQ(game.botDelays.size(), 100u);
    EXPECT_TRUE(std::all_of(game.botDiceValues.begin(), game.botDiceValues.end(),
                            [](int v) { return v >= 1 && v <= 6; }));
    // A fair die misses the six in a hundred draws with a chance of (5/6)^100, about one in 80
    // million, so a zero count points to a range that stops short. The check for 1 guards the
    // other end in the same way.
    EXPECT_GT(std::count(game.botDiceValues.begin(), game.botDiceValues.end(), 6), 0)
        << "every face is drawn";
    EXPECT_GT(std::count(game.botDiceValues.begin(), game.botDiceValues.end(), 1), 0);
}

// A turn time and the inclusive bounds that each delay drawn for it must keep.
struct DelayCase {
    float turnTime;
    float low;
    float high;
};

class BotDelays : public BotSequence, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(BotDelays, LieBetweenTheBoundsOfTheTurnTime) {
    const DelayCase& c = GetParam();
    // Set before the round trip, because the bounds expected of the delays depend on it.
    GameManager::Instance().playerTime = c.turnTime;
    backend->extractBotMoves(backend->generateBotMoves());
    const auto& delays = GameManager::Instance().botDelays;
    ASSERT_EQ(delays.size(), 100u);
    for (const float delay : delays) {
        EXPECT_GE(delay, c.low);
        EXPECT_LE(delay, c.high);
    }
    const auto [lowest, highest] = std::minmax_element(delays.begin(), delays.end());
    // The spread can't exceed the width of the range, which is 0.5 for a turn time of 20; the 1e-4
    // absorbs float rounding. The next check wants more than half that width, 0.25, and so catches
    // delays that are all alike or bunched together.
    EXPECT_LT(*highest - *lowest, c.high - c.low + 1e-4f);
    EXPECT_GT(*highest - *lowest, (c.high - c.low) / 2) << "spread over the range";
}

// For 20 and 40 the bounds are a tenth and an eighth of the turn time: 2 to 2.5 and 4 to 5. The
// same rule would give 0.8 to 1 for 8, but 1 to 1.5 is expected, so short turns do not simply
// scale down.
INSTANTIATE_TEST_SUITE_P(TurnTimes, BotDelays,
                         ::testing::Values(DelayCase{20.0f, 2.0f, 2.5f}, DelayCase{8.0f, 1.0f, 1.5f},
                                           DelayCase{40.0f, 4.0f, 5.0f}));

TEST_F(BotSequence, ReadsBackExactlyWhatItWroteAndReplacesAnEarlierSequence) {
    // A sequence of a hundred is stored first, so finding just three entries afterwards proves
    // that the lists were replaced and not appended to.
    backend->extractBotMoves(backend->generateBotMoves());
    const std::string text = "1,2,3;2.25,1.5,2";
    backend->extractBotMoves(text);
    const GameManager& game = GameManager::Instance();
    EXPECT_EQ(game.botDiceValues, (std::vector<int>{1, 2, 3}));
    // These three delays are exact in binary, so the floats can be compared for equality.
    EXPECT_EQ(game.botDelays, (std::vector<float>{2.25f, 1.5f, 2.0f}));

    // The written delays read back bit for bit, so every client waits alike.
    const std::string drawn = backend->generateBotMoves();
    backend->extractBotMoves(drawn);
    std::string again;
    for (std::size_t i = 0; i < game.botDiceValues.size(); ++i) {
        again += (i ? "," : "") + std::to_string(game.botDiceValues[i]);
    }
    again += ";";
    for (std::size_t i = 0; i < game.botDelays.size(); ++i) {
        char buffer[32];
        // Without a precision, to_chars writes the shortest digits that read back to the same
        // float, and the fixed format keeps exponents out. The rebuilt text therefore equals the
        // drawn one only if reading lost nothing and the writer uses this same form.
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, game.botDelays[i], std::chars_format::fixed).ptr;
        again += (i ? "," : "") + std::string(buffer, end);
    }
    EXPECT_EQ(again, drawn);
}

TEST_F(BotSequence, ABrokenTextLeavesNoSequenceAndSaysSo) {
    // The texts break different rules: no second list, lists of unequal length, a 7 that no die
    // shows, a letter, a delay that is negative, not a number or huge, a third list, and an empty
    // entry.
    for (const char* broken : {"", "1,2,3", "1,2;2.0", "1,7;2.0,2.0", "1,x;2.0,2.0", "1,2;2.0,-1",
                               "1,2;2.0,nan", "1,2;2.0,1e30", "1,2;2.0,2.0;3", "1,,2;2,2,2"}) {
        // A good sequence is stored first, so empty lists afterwards show that a failed read
        // clears the old one.
        backend->extractBotMoves("1,2;2.0,2.0");
        // Capturing starts after the good text, so only messages about the broken one count.
        LogCapture log;
        backend->extractBotMoves(broken);
        EXPECT_TRUE(GameManager::Instance().botDiceValues.empty()) << broken;
        EXPECT_TRUE(GameManager::Instance().botDelays.empty()) << broken;
        EXPECT_TRUE(log.Contains("does not parse")) << broken;
    }
}

TEST_F(BotSequence, TheManagerRegistersItselfAndTheRecordRequestsWriteFromTheLocalRecord) {
    EXPECT_EQ(GameManager::Instance().backendManager.Get(), backend);
    GameManager::Instance().myPlayerData =
        MyPlayerData(UserDataMap{{"Coins", {"1000"}}, {"Immunity", {"0"}}}, false);
    // Each request builds on what the one before left in the record: 1000 + 250 - 50 gives 1200
    // coins, and 0 + 2 gives an immunity of 2.
    backend->addCoinsRequest(250);
    backend->removeCoinsRequest(50);
    backend->addImmunityRequest(2);
    const MyPlayerData& record = GameManager::Instance().myPlayerData;
    EXPECT_EQ(record.GetCoins(), 1200);
    EXPECT_EQ(record.GetImmunity(), 2);
}

// A pack is bought by the server: the request names the pack and a fresh reference, the record takes the
// lists and coins the server answers, and a refusal reaches the caller.
TEST_F(BotSequence, APackPurchaseIsTheServersAndTheRecordTakesItsAnswer) {
    testing::InMemoryBackendStore store;
    testing::InMemoryBackend wallet(store, engine.dispatcher());
    engine.services().backend = &wallet;
    // The callbacks stay empty because the outcome of this login is not checked; the wallet only
    // has to be signed in before the purchases.
    wallet.LoginWithCustomId(StaticStrings::BackendTitleID, "device", true, {}, {});
    // Refuses pack 5 and grants any other, so one run covers both outcomes.
    store.wallet = [](const testing::InMemoryBackendStore::WalletCall& call) {
        if (call.index == 5) {
            throw BackendError{"not enough coins", "InsufficientBalance", 1060, ""};
        }
        WalletReply reply;
        // The reply carries new totals, not differences: the record's 2000 coins become 1000. The
        // Chats text is the list form in which OwnsPack later finds pack 2.
        reply.values = {{"Coins", "1000"}, {"Chats", ";'2'"}};
        return reply;
    };
    GameManager::Instance().myPlayerData = MyPlayerData(UserDataMap{{"Coins", {"2000"}}}, false);
    std::vector<std::string> outcomes;
    const auto hear = [&](const std::optional<BackendError>& error) {
        outcomes.push_back(error ? error->errorName : "bought");
    };
    backend->updateBoughtChats(2, hear);
    backend->UpdateBoughtEmojis(5, hear);
    // The wallet's answers wait in the dispatcher until it is drained; several passes leave room
    // for work that is queued while earlier work is handled.
    for (int frame = 0; frame < 3; ++frame) {
        engine.dispatcher().Drain();
    }

    EXPECT_EQ(outcomes, (std::vector<std::string>{"bought", "InsufficientBalance"}));
    ASSERT_EQ(store.walletCalls.size(), 2u);
    EXPECT_EQ(store.walletCalls[0].op, "buyPack chat");
    EXPECT_EQ(store.walletCalls[1].op, "buyPack emoji");
    // Each request needs a reference of its own, or the two could not be told apart by it.
    EXPECT_NE(store.walletCalls[0].reference, store.walletCalls[1].reference);
    const MyPlayerData& record = GameManager::Instance().myPlayerData;
    EXPECT_EQ(record.GetCoins(), 1000);
    EXPECT_TRUE(MyPlayerData::OwnsPack(record.GetChats(), 2));
    // The wallet is a local and dies with the test body, while the engine lives on in the fixture,
    // so the pointer is cleared before it can dangle.
    engine.services().backend = nullptr;
}

// Power-ups are spent by the server: each request names the power-up, the count and a fresh reference,
// the record takes the count the server answers, and a refusal changes nothing and reaches the caller.
TEST_F(BotSequence, PowerUpsAreSpentByTheServerAndTheRecordTakesItsAnswer) {
    testing::InMemoryBackendStore store;
    testing::InMemoryBackend wallet(store, engine.dispatcher());
    engine.services().backend = &wallet;
    wallet.LoginWithCustomId(StaticStrings::BackendTitleID, "device", true, {}, {});
    // Refuses Immunity by its request name and answers others with a SuperSix total of 1, so the
    // two requests end differently.
    store.wallet = [](const testing::InMemoryBackendStore::WalletCall& call) {
        if (call.op == "usePowerUp Immunity") {
            throw BackendError{"not enough Immunity", "InsufficientBalance", 1060, ""};
        }
        WalletReply reply;
        reply.values = {{"SuperSix", "1"}};
        return reply;
    };
    GameManager::Instance().myPlayerData =
        MyPlayerData(UserDataMap{{"SuperSix", {"3"}}, {"Immunity", {"1"}}}, false);
    std::vector<std::string> outcomes;
    const auto hear = [&](const std::optional<BackendError>& error) {
        outcomes.push_back(error ? error->errorName : "spent");
    };
    backend->removeSupersixRequest(2, hear);
    backend->removeImmunityRequest(1, hear);
    // Being a reference into GameManager, this shows the record both before and after the answers
    // without being fetched again.
    const MyPlayerData& record = GameManager::Instance().myPlayerData;
    EXPECT_EQ(record.GetSuperSix(), 3) << "nothing changes before the server answers";
    for (int frame = 0; frame < 3; ++frame) {
        engine.dispatcher().Drain();
    }

    EXPECT_EQ(outcomes, (std::vector<std::string>{"spent", "InsufficientBalance"}));
    ASSERT_EQ(store.walletCalls.size(), 2u);
    EXPECT_EQ(store.walletCalls[0].op, "usePowerUp SuperSix");
    EXPECT_EQ(store.walletCalls[0].count, 2);
    EXPECT_NE(store.walletCalls[0].reference, store.walletCalls[1].reference);
    // The answered total, 1, matches 3 less the 2 spent, while Immunity keeps its 1 because that
    // request was refused.
    EXPECT_EQ(record.GetSuperSix(), 1);
    EXPECT_EQ(record.GetImmunity(), 1);
    engine.services().backend = nullptr;
}

}  // namespace
}  // namespace tiravel

namespace tiravel {
namespace {

// The refereed room's news that outlives the match screen: a seat that cannot pay goes back to the menu,
// which tells the player; a durable settlement is the record's.
TEST_F(BotSequence, ARefusedStakeGoesBackToTheMenuAndASettlementIsTheRecords) {
    bool menuLoaded = false;
    // The registered loader only sets a flag, so the test can see the scene change without
    // building a menu.
    engine.scenes().Register("MenuScene", [&](Engine&) { menuLoaded = true; });
    GameManager& game = GameManager::Instance();
    game.myPlayerData = MyPlayerData(UserDataMap{{"Coins", {"1500"}}}, false);

    backend->OnRemovedFromRoom("InsufficientBalance");
    engine.dispatcher().Drain();
    EXPECT_TRUE(game.stakeRefused) << "the menu shows the not-enough-coins notice";
    // Either sign is enough: the loader ran, or the menu is already the active scene.
    EXPECT_TRUE(menuLoaded || engine.scenes().activeSceneName() == "MenuScene");
    EXPECT_FALSE(backend->lastRoomFailure.empty()) << "a headless run ends with the reason";

    // The settlement carries totals, so 2500 replaces the 1500 coins instead of being added to
    // them, and no balance may stay pending afterwards.
    backend->OnMatchSettled({"m-1", "settled", {{"Coins", "2500"}, {"GamesWon", "1"}}});
    EXPECT_EQ(game.myPlayerData.GetCoins(), 2500);
    EXPECT_FALSE(backend->BalancePending());
}

}  // namespace
}  // namespace tiravel
