/*
 * Checks the player record, a map of text values with typed getters over it. Tests of the getters
 * build a record straight from values, while the SignedInPlayer fixture logs in to an in-memory
 * backend to see what is written there. Writes reach the backend's store by way of the engine's
 * dispatcher, so a test steps the driver before it looks at the stored values. The record's own
 * copy changes at once.
 */
#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "core/MyPlayerData.h"
#include "core/Ticks.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"
#include "platform/Log.h"
#include "tests/support/InMemoryBackend.h"

namespace tiravel {
namespace {

using testing::InMemoryBackend;
using testing::InMemoryBackendStore;

// A signed-in player whose record lives in the in-memory backend.
struct SignedInPlayer : ::testing::Test {
    // The order of these members matters: the driver is built from the engine, and the backend
    // from the store and the engine's dispatcher. They are destroyed in reverse, so the backend
    // goes before what it refers to.
    Engine engine;
    HeadlessDriver driver{engine};
    InMemoryBackendStore store;
    InMemoryBackend backend{store, engine.dispatcher()};
    std::string playerId;

    void SetUp() override {
        // The GameManager is one shared instance, so it is reset to keep state from an earlier
        // test out of this one.
        GameManager::ResetInstanceForTests();
        engine.services().backend = &backend;
        backend.LoginWithCustomId(
            "7A3F1", "device-1", true, [&](const LoginResult& r) { playerId = r.playerId; },
            [](const BackendError& e) { FAIL() << e.message; });
        // The login's answer arrives with this step. Without it playerId would still be empty, and
        // Stored would have no account to look up.
        driver.StepOnce();
        ASSERT_FALSE(playerId.empty());
    }

    // Reads the account in the store and not the local record. The marker keeps a key that was not
    // written apart from one stored with empty text. It may be used only once the login has
    // succeeded.
    std::string Stored(const std::string& key) {
        const auto& data = store.FindAccount(playerId)->data;
        const auto found = data.find(key);
        return found == data.end() ? "<absent>" : found->second.value;
    }
};

TEST(PackLists, OwnershipIsReadFromTheQuotedIndices) {
    struct Case {
        std::string list;
        int pack;
        bool owned;
    };
    // The quotes are part of what is matched: ";'13'" holds pack 13 but neither 1 nor 3, though
    // both digits occur in it. The text "error", which GetEmoji gives for a missing key, owns
    // nothing.
    for (const Case& c : std::vector<Case>{{"", 0, false},
                                           {";'0'", 0, true},
                                           {";'0';'3'", 3, true},
                                           {";'13'", 1, false},
                                           {";'13'", 3, false},
                                           {";'13'", 13, true},
                                           {"error", 0, false}}) {
        EXPECT_EQ(MyPlayerData::OwnsPack(c.list, c.pack), c.owned) << c.list << " / " << c.pack;
    }
    // Each append adds a separator and a quoted index, even to an empty list: "" becomes ";'2'"
    // and then ";'2';'5'".
    const std::string bought = MyPlayerData::AppendPack(MyPlayerData::AppendPack("", 2), 5);
    EXPECT_EQ(bought, ";'2';'5'");
    EXPECT_TRUE(MyPlayerData::OwnsPack(bought, 5));
}

// Without a map the count is -1, and with an empty map it is 0, so a caller can tell a record that
// has not arrived from a player who has not played. Missing keys have differing defaults: chats
// are empty, while emoji read "error".
TEST(PlayerRecord, AnAbsentMapAndAnAbsentKeyReadDifferently) {
    const MyPlayerData noMap;
    const MyPlayerData emptyMap = MyPlayerData::FromValues({});
    EXPECT_EQ(noMap.GetPlayedGamesCount(), -1);
    EXPECT_EQ(emptyMap.GetPlayedGamesCount(), 0);
    EXPECT_EQ(emptyMap.GetCoins(), 0);
    EXPECT_EQ(emptyMap.GetAvatarIndex(), "0");
    EXPECT_EQ(emptyMap.GetChats(), "");
    EXPECT_EQ(emptyMap.GetEmoji(), "error");
    EXPECT_EQ(emptyMap.GetPlayerName(), "Error");
}

TEST(PlayerRecord, ANumberThatDoesNotParseReadsAsMissing) {
    // "12x" gives 0 and not 12: the whole text must be a number. A negative number does parse and
    // is passed on unchanged.
    EXPECT_EQ(MyPlayerData::FromValues({{"Coins", "12x"}}).GetCoins(), 0);
    EXPECT_EQ(MyPlayerData::FromValues({{"Coins", "1500"}}).GetCoins(), 1500);
    EXPECT_EQ(MyPlayerData::FromValues({{"Coins", "-500"}}).GetCoins(), -500) << "shown as stored";
}

TEST(PlayerRecord, AValueThatDoesNotParseIsLoggedOnceHoweverOftenItIsRead) {
    LogCapture log;
    MyPlayerData record = MyPlayerData::FromValues({{"Coins", "lots"}, {"Ruby", "many"}});
    // Getters may be called on each frame, so repeating the message on each read would flood the
    // log.
    for (int frame = 0; frame < 8; ++frame) {
        record.GetCoins();
        record.GetRuby();
    }
    EXPECT_EQ(log.Count("Player data Coins is not a number: lots"), 1u);
    EXPECT_EQ(log.Count("Player data Ruby is not a number: many"), 1u);
    // Changes the map directly, without UpdateUserData. The message must appear again, so what was
    // reported is remembered by value and not by key alone.
    record.data->at("Coins").value = "heaps";
    record.GetCoins();
    EXPECT_EQ(log.Count("Player data Coins is not a number: heaps"), 1u) << "a new bad value is news";
}

TEST_F(SignedInPlayer, UpdateUserDataWritesEveryPairButChangesOnlyKeysTheLocalMapHas) {
    MyPlayerData record = MyPlayerData::FromValues({{"Coins", "100"}});
    // Coins is in the local map and Chats is not. Both pairs go to the backend, but only Coins
    // changes locally, and that before the step below.
    record.UpdateUserData({{"Coins", "250"}, {"Chats", ";'1'"}});
    EXPECT_EQ(record.GetCoins(), 250);
    EXPECT_EQ(record.GetChats(), "") << "a key the map lacks is not added locally";
    driver.StepOnce();
    EXPECT_EQ(Stored("Coins"), "250");
    EXPECT_EQ(Stored("Chats"), ";'1'");
}

TEST_F(SignedInPlayer, TheLastFreeSpinTimeIsWrittenWhenMissingAndOnlyReadWhenPresent) {
    // With a fixed clock, the time the getter makes up equals the text computed on the next line;
    // a running clock could move on between the two.
    engine.wallClock().SetFixed(std::chrono::system_clock::from_time_t(1'800'000'000));
    const std::string now = CurrentTicksText();

    MyPlayerData fresh = MyPlayerData::FromValues({});
    // This getter has a side effect: when the key is missing it returns the current time and also
    // sends it to the backend.
    EXPECT_EQ(fresh.GetLastFortuneTime(), now);
    driver.StepOnce();
    EXPECT_EQ(Stored("FortuneWheelLastFreeTime"), now);

    MyPlayerData known = MyPlayerData::FromValues({{"FortuneWheelLastFreeTime", "630822816000000000"}});
    EXPECT_EQ(known.GetLastFortuneTime(), "630822816000000000");
    driver.StepOnce();
    // The one write comes from the fresh record above, so reading the known record added none.
    EXPECT_EQ(store.writesOf(playerId), 1) << "a stored time is not written again";
}

TEST(PlayerRecord, ANewAccountStartsWithTheGuestOrSocialValues) {
    Engine engine;
    const auto guest = MyPlayerData::InitialUserData(false);
    const auto social = MyPlayerData::InitialUserData(true);
    EXPECT_EQ(guest.at("AvatarIndex"), "0");
    EXPECT_EQ(social.at("AvatarIndex"), "fb");
    EXPECT_NE(guest.at("Coins"), social.at("Coins"));
    EXPECT_EQ(guest.at("GamesPlayed"), "0");
    EXPECT_FALSE(guest.at("FortuneWheelLastFreeTime").empty());
}

}  // namespace
}  // namespace tiravel
