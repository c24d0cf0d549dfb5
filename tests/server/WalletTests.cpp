/*
 * Plays the wallet and economy rules against a running server, as players do over WebSocket
 * connections, and checks balances, ledger rows and error names. A test signs players in, lets
 * them enter rooms where a match needs one, and then reads the stored values back, because a reply
 * alone does not prove what was kept. StartMatch and SettleByRecord stand for the room's referee:
 * the first takes the stakes, and the match id it returns is what the second pays out by.
 * Configure writes the catalogue the server is pointed at, so a derived suite changes prices and
 * caps through CataloguePatch. The fixture's clock decides when free spins and daily caps come
 * round.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

#include "server/Secrets.h"
#include "server/economy/Catalogue.h"
#include "server/economy/SettlementQueue.h"
#include "server/economy/Ticks.h"
#include "server/economy/Wallet.h"
#include "tests/server/ServerFixture.h"

namespace tiravel::server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Reads the file from the source tree at run time, so the tests follow an edited catalogue without
// a rebuild. If it cannot be opened, the parse of the empty input throws.
json ShippedCatalogue() {
    std::ifstream in(std::string(TIRAVEL_SOURCE_DIR) + "/server/economy/catalogue.json");
    return json::parse(in);
}

// A signed-in player with a backend connection and, once it sits in a room, a realtime one.
struct Player {
    // Connects without signing in and leaves `id` empty, for a test that does its own login over
    // `backend`.
    explicit Player(std::uint16_t port) : backend(port, "/backend") {}
    Player(std::uint16_t port, const std::string& customId)
        : backend(port, "/backend"), id(ServerFixture::SignInGuest(backend, customId)) {}

    // Must stay declared before `id`: members are initialised in the order of declaration, and the
    // sign-in that yields `id` runs over this connection.
    WebSocketTestClient backend;
    std::string id;
    // Empty until EnterRoom fills it; a player who only spends or claims needs no realtime
    // connection.
    std::optional<WebSocketTestClient> realtime;

    // Asks the server anew on each call, so it shows what is stored now. "(absent)" tells a key
    // that was never stored from one stored empty, such as Chats after the first sign-in.
    std::string Value(const std::string& key) {
        const json data = backend.Ok("getUserData")["data"];
        return data.contains(key) ? data[key]["value"].get<std::string>() : "(absent)";
    }
    // Values travel as text. An absent key makes stoll throw, which ends the test instead of
    // passing for zero.
    std::int64_t Coins() { return std::stoll(Value("Coins")); }
    // Rows come newest first; the tests take element 0 as the latest change.
    json Ledger() { return backend.Ok("getLedger")["rows"]; }
    // The coins after the newest change the ledger holds.
    std::string LedgerCoins() {
        // Since the newest row leads, the first one for Coins carries the current balance. It is
        // returned as text to compare directly with the values in a reply.
        for (const json& row : Ledger()) {
            if (row["key"] == "Coins") {
                return std::to_string(row["balance"].get<std::int64_t>());
            }
        }
        return "(none)";
    }
};

class WalletTest : public ServerFixture {
  protected:
    // The merge patch merges objects key by key but replaces an array whole, so a patch that names
    // only the wheel's sectors keeps the wheel's other settings. The empty default patch changes
    // nothing.
    void Configure(ServerConfig& config) override {
        json catalogue = ShippedCatalogue();
        catalogue.merge_patch(CataloguePatch());
        catalogueFile = std::make_unique<TemporaryDirectory>();
        config.catalogueFile = catalogueFile->Path() / "catalogue.json";
        // The stream is a temporary: it is closed and flushed at the end of this statement, so the
        // file is complete before Configure returns.
        std::ofstream(config.catalogueFile) << catalogue.dump();
    }
    // What a suite changes in the shipped catalogue.
    virtual json CataloguePatch() const { return json::object(); }

    // The custom id names the account: calling this again with the same id opens a second
    // connection to the same one.
    Player Guest(const std::string& customId) const { return Player(Port(), customId); }

    // Joins the room when no properties are given and creates it when they are, so the first
    // player to enter must pass them. The token comes from the backend connection and proves the
    // same account on the realtime one.
    void EnterRoom(Player& player, const std::string& room, const json& properties = nullptr) {
        const std::string token = player.backend.Ok("getRealtimeToken", {{"appId", kRealtimeAppId}})["token"];
        // A second call replaces the earlier realtime connection, which is closed by that.
        player.realtime.emplace(Port(), "/realtime");
        player.realtime->Ok("connect", {{"appId", kRealtimeAppId},
                                        {"gameVersion", "1.4"},
                                        {"userId", player.id},
                                        {"auth", {{"username", player.id}, {"Token", token}}}});
        if (properties.is_null()) {
            player.realtime->Ok("joinRoom", {{"name", room}});
        } else {
            player.realtime->Ok("createRoom",
                                {{"name", room}, {"maxPlayers", 4}, {"customProperties", properties}});
        }
    }

    // Goes through a vector so that a single seat still gives a JSON array.
    static json Order(std::initializer_list<std::string> seats) {
        return json(std::vector<std::string>(seats));
    }

    // What a refereed room does when it starts: the server takes the stakes of the humans in it.
    std::string StartMatch(const std::string& room, const std::string& table, int seats, std::int64_t stake) {
        // The room must already exist, so EnterRoom comes first. The match id is the one the
        // server gave the room, not one the test makes up.
        const std::optional<WitnessedRoom> witnessed = Rooms().Witness()->FindRoom(room);
        const std::vector<SeatStake> stakes = Rooms().OfferedWallet()->StakeRefereedMatch(
            {witnessed->matchId, room, table, seats, stake, witnessed->memberIds});
        // The expected list is as long as the list of stakes, not as `seats`: bots stake nothing,
        // so a table for two with one human gives one outcome.
        EXPECT_EQ(Outcomes(stakes), std::vector(stakes.size(), StakeOutcome::Staked));
        return witnessed->matchId;
    }
    // What the room does at the end: hands the referee's result to the settlement queue, and here waits
    // until the settlement is durable.
    RefereedSettlement SettleByRecord(const RefereedResult& result) {
        // The promise is shared for two reasons: a promise cannot be copied, while a stored
        // callback may have to be, and a callback that comes after the wait below has given up
        // still finds it alive.
        auto settled = std::make_shared<std::promise<RefereedSettlement>>();
        Rooms().Settlements()->Submit(
            result, [settled](const RefereedSettlement& done) { settled->set_value(done); });
        // Taking the future after Submit loses nothing: the promise keeps a value that was set in
        // the meantime.
        std::future<RefereedSettlement> settlement = settled->get_future();
        // This waits in real time, not on the fixture's clock. A settlement that never comes fails
        // the test with the match named instead of hanging the run.
        if (settlement.wait_for(10s) != std::future_status::ready) {
            ADD_FAILURE() << "match " << result.matchId << " did not settle";
            return {};
        }
        return settlement.get();
    }
    // Keeps the order of the stakes, so a result can be compared with a plain list.
    static std::vector<StakeOutcome> Outcomes(const std::vector<SeatStake>& stakes) {
        std::vector<StakeOutcome> outcomes;
        for (const SeatStake& stake : stakes) {
            outcomes.push_back(stake.outcome);
        }
        return outcomes;
    }

    // Held by the fixture and not by Configure, because the path in the configuration points into
    // this directory.
    std::unique_ptr<TemporaryDirectory> catalogueFile;
};

// Writing an economy key is not an error: the call succeeds and lists what it skipped, even when
// nothing else was sent.
TEST_P(WalletTest, ADirectWriteOfTheEconomyChangesNothingAndIsNamedWhileTheOtherKeysStore) {
    Player ann = Guest("ann");
    const json reply = ann.backend.Ok(
        "updateUserData",
        {{"data",
          {{"Coins", "99999999"}, {"SuperSix", "50"}, {"PlayerName", "Ann"}, {"LoggedType", "Guest"}}}});
    // Two strings in braces make a JSON array; the braces would make an object only if each
    // element were itself a pair that starts with a string.
    EXPECT_EQ(reply["ignoredKeys"], json({"Coins", "SuperSix"}));
    EXPECT_EQ(ann.Value("Coins"), "2000");
    EXPECT_EQ(ann.Value("SuperSix"), "0");
    EXPECT_EQ(ann.Value("PlayerName"), "Ann");
    EXPECT_EQ(ann.Value("LoggedType"), "Guest");
    const json onlyEconomy = ann.backend.Ok("updateUserData", {{"data", {{"TwoPlayerWins", "7"}}}});
    EXPECT_EQ(onlyEconomy["ignoredKeys"], json({"TwoPlayerWins"}));
    EXPECT_EQ(ann.Value("TwoPlayerWins"), "0");
}

// A different balance for each origin tells the grants apart: a guest starts with 2000 coins, an
// account created by a social login with 20000.
TEST_P(WalletTest, TheInitialRecordIsGrantedOncePerAccountAtItsFirstSignIn) {
    Player ann = Guest("ann");
    EXPECT_EQ(ann.Value("Coins"), "2000");
    for (const std::string key : {"GamesPlayed", "TwoPlayerWins", "FourPlayerWins", "TotalEarnings", "Ruby",
                                  "Immunity", "SuperSix"}) {
        EXPECT_EQ(ann.Value(key), "0") << key;
    }
    EXPECT_EQ(ann.Value("Chats"), "");
    EXPECT_EQ(ann.Value("TitleFirstLogin"), "1");
    // The first sign-in counts as a free spin just taken, so a new account has to wait for its
    // first one. The comparison is exact and needs the clock to stand still since the sign-in.
    EXPECT_EQ(ann.Value("FortuneWheelLastFreeTime"),
              std::to_string(Ticks::FromUnixMilliseconds(clock.NowMilliseconds())));
    // Spending 1000 first makes a second grant visible: without one the balance stays at 1000,
    // with one it would be higher.
    ann.backend.Ok("buyPack", {{"pack", "chat"}, {"index", 0}, {"reference", "first-pack"}});

    Player again = Guest("ann");
    EXPECT_EQ(again.Value("Coins"), "1000") << "a second sign-in grants nothing";
    EXPECT_EQ(again.Ledger().size(), 3u) << "the initial coins, and the pack with its price";

    Store().UpsertSocialUser({"1001", "Alexandra Smith", Secrets::HashPassword("alexandra-pw")});
    WebSocketTestClient social = Social();
    const std::string token =
        social.Ok("login", {{"userId", "1001"}, {"password", "alexandra-pw"}})["accessToken"];
    // This player has no guest account; the social login below creates one, with its own starting
    // coins.
    Player sam(Port());
    sam.backend.Ok("loginWithSocial",
                   {{"titleId", kTitleId}, {"accessToken", token}, {"createAccount", true}});
    EXPECT_EQ(sam.Value("Coins"), "20000");
}

// The server's room stakes its match and pays it by its record; the players' own stake and settle
// calls only read what the server did.
TEST_P(WalletTest, ARoomsMatchIsStakedByTheServerAndPaidByItsRecordWhateverTheClientsReport) {
    Player ann = Guest("ann");
    Player ben = Guest("ben");
    EnterRoom(ann, "table-1", {{"m", "ClassicTwoPlayer500"}});
    EnterRoom(ben, "table-1");
    const std::string matchId = StartMatch("table-1", "ClassicTwoPlayer500", 2, 500);

    // Ann never staked herself, yet the answer says "repeated": StartMatch had already taken 500
    // of her 2000 coins, and this call only reports it.
    const json staked = ann.backend.Ok("stake", {{"room", "table-1"}});
    EXPECT_TRUE(staked["repeated"].get<bool>());
    EXPECT_EQ(staked["matchId"], matchId);
    EXPECT_EQ(staked["stake"], 500);
    EXPECT_EQ(staked["values"]["Coins"], "1500");
    EXPECT_EQ(staked["values"]["GamesPlayed"], "1");
    // Both players name ann as the winner, while the referee's record below names ben. The final
    // balances therefore show which of the two was paid.
    for (Player* player : {&ann, &ben}) {
        const json report =
            player->backend.Ok("settle", {{"matchId", matchId}, {"order", Order({ann.id, ben.id})}});
        EXPECT_EQ(report["state"], "open") << "two agreeing reports settle nothing";
    }
    EXPECT_EQ(ann.Coins(), 1500);

    // The first list is the finishing order and the later one the seats. Ben finishes first and
    // gets twice the stake, 1500 + 1000 = 2500; the second of two gets nothing and ann stays at
    // 1500.
    const RefereedSettlement settled =
        SettleByRecord({matchId, {ben.id, ann.id}, false, {ann.id, ben.id}, {}});
    ASSERT_EQ(settled.state, "settled");
    EXPECT_EQ(ann.Coins(), 1500);
    EXPECT_EQ(ben.Coins(), 2500);
    EXPECT_EQ(ben.Value("TwoPlayerWins"), "1");
    // Matched by id, so the check does not depend on the order in which the settled players are
    // listed.
    for (const SettledPlayer& player : settled.players) {
        Player& who = player.playerId == ann.id ? ann : ben;
        EXPECT_EQ(player.values["Coins"], who.LedgerCoins()) << "the pushed balance is the ledger's";
    }
    // A report after the settlement reads the outcome without paying again: the balance is still
    // 2500.
    const json confirmed =
        ben.backend.Ok("settle", {{"matchId", matchId}, {"order", Order({ben.id, ann.id})}});
    EXPECT_EQ(confirmed["state"], "settled");
    EXPECT_EQ(confirmed["values"]["Coins"], "2500");
    EXPECT_EQ(ben.Ledger()[0]["reason"], "prize");
}

TEST_P(WalletTest, AStakeIsAnsweredOnlyForARoomWhoseMatchTheServerStaked) {
    Player ann = Guest("ann");
    Player ben = Guest("ben");
    // Ann's table asks for 10000 coins, more than a guest has, and ben's room names no table. Each
    // room exists, but neither has a staked match.
    EnterRoom(ann, "big-table", {{"m", "ClassicFourPlayer10000"}});
    EnterRoom(ben, "odd-room", {{"pc", 777}});
    // Being in some room is not enough: a room the player is not in and a room that does not exist
    // give the same error.
    EXPECT_EQ(ben.backend.ErrorName("stake", {{"room", "big-table"}}), "NotInRoom");
    EXPECT_EQ(ann.backend.ErrorName("stake", {{"room", "nowhere"}}), "NotInRoom");
    EXPECT_EQ(ben.backend.ErrorName("stake", {{"room", "odd-room"}}), "NotInMatch");
    // Called directly because StartMatch expects each stake to succeed, and here 2000 coins cannot
    // cover 10000.
    EXPECT_EQ(Outcomes(Rooms().OfferedWallet()->StakeRefereedMatch(
                  {"big", "big-table", "ClassicFourPlayer10000", 4, 10000, {ann.id}})),
              std::vector{StakeOutcome::InsufficientBalance});
    // A refused stake leaves no match behind: coins and games played stay as they were, and the
    // room still has nothing to report.
    EXPECT_EQ(ann.backend.ErrorName("stake", {{"room", "big-table"}}), "NotInMatch");
    EXPECT_EQ(ann.Coins(), 2000);
    EXPECT_EQ(ann.Value("GamesPlayed"), "0");
    EXPECT_EQ(ann.backend.ErrorName("settle", {{"matchId", "no-such-match"}, {"order", Order({ann.id})}}),
              "NotInMatch");
    EXPECT_EQ(ann.backend.ErrorName("stake", {{"reason", "offline"}, {"reference", "m1"}, {"seats", 5}}),
              "InvalidArguments");
}

// The reference identifies a purchase: the same one again is answered as a repeat and costs
// nothing, while a new one for a pack already owned is refused.
TEST_P(WalletTest, PacksArePricedByTheCatalogueBoughtOnceAndNeverTwice) {
    Player ann = Guest("ann");
    const json bought = ann.backend.Ok("buyPack", {{"pack", "chat"}, {"index", 0}, {"reference", "r1"}});
    EXPECT_EQ(bought["values"]["Coins"], "1000");
    EXPECT_EQ(bought["values"]["Chats"], ";'0'");
    EXPECT_TRUE(ann.backend.Ok("buyPack", {{"pack", "chat"}, {"index", 0}, {"reference", "r1"}})["repeated"]);
    EXPECT_EQ(ann.backend.ErrorName("buyPack", {{"pack", "chat"}, {"index", 0}, {"reference", "r2"}}),
              "PackAlreadyOwned");
    // 1000 coins are left and emoji pack 1 costs 5000. Index 5 below lies beyond the five emoji
    // prices, whose indices run from 0 to 4.
    EXPECT_EQ(ann.backend.ErrorName("buyPack", {{"pack", "emoji"}, {"index", 1}, {"reference", "r3"}}),
              "InsufficientBalance");
    EXPECT_EQ(ann.backend.ErrorName("buyPack", {{"pack", "emoji"}, {"index", 5}, {"reference", "r4"}}),
              "InvalidArguments");
    EXPECT_EQ(ann.backend.ErrorName("buyPack", {{"pack", "coins"}, {"index", 0}, {"reference", "r5"}}),
              "InvalidArguments");
    ann.backend.Ok("buyPack", {{"pack", "emoji"}, {"index", 0}, {"reference", "r6"}});
    EXPECT_EQ(ann.Coins(), 0);
    // Chat and emoji packs are recorded under separate keys, so index 0 of one does not count as
    // owning index 0 of the other.
    EXPECT_EQ(ann.Value("Emoji"), ";'0'");
    EXPECT_EQ(ann.Value("Chats"), ";'0'");
}

TEST_P(WalletTest, TheFreeSpinFollowsTheServersClockAndAPaidSpinIsChargedOnce) {
    Player ann = Guest("ann");
    const json early = ann.backend.Call("spinWheel", {{"kind", "free"}, {"reference", "s1"}});
    EXPECT_EQ(early["error"]["name"], "FreeSpinNotReady");
    EXPECT_EQ(early["error"]["details"]["nextFreeSpinAt"], clock.NowMilliseconds() + 10'000);
    clock.Advance(10s);
    // The reference refused as too early works now: a refusal does not use it up.
    const json free = ann.backend.Ok("spinWheel", {{"kind", "free"}, {"reference", "s1"}});
    const std::int64_t prize = free["prize"];
    // The shipped file can serve for the lookup because this suite patches nothing; the sector in
    // the reply is an index into this array.
    const json sectors = ShippedCatalogue()["wheel"]["sectors"];
    EXPECT_EQ(sectors[free["sector"].get<std::size_t>()]["coins"], prize);
    EXPECT_EQ(ann.Coins(), 2000 + prize);
    EXPECT_EQ(ann.Value("FortuneWheelLastFreeTime"),
              std::to_string(Ticks::FromUnixMilliseconds(clock.NowMilliseconds())));
    EXPECT_EQ(free["nextFreeSpinAt"], clock.NowMilliseconds() + 10'000);
    EXPECT_EQ(ann.backend.ErrorName("spinWheel", {{"kind", "free"}, {"reference", "s2"}}),
              "FreeSpinNotReady");

    const json paid = ann.backend.Ok("spinWheel", {{"kind", "paid"}, {"reference", "s3"}});
    const json repeated = ann.backend.Ok("spinWheel", {{"kind", "paid"}, {"reference", "s3"}});
    EXPECT_EQ(repeated["sector"], paid["sector"]);
    // One charge of 300 and one prize for two identical requests: the repeat returned the stored
    // spin instead of turning the wheel again.
    EXPECT_EQ(ann.Coins(), 2000 + prize - 300 + paid["prize"].get<std::int64_t>());
}

TEST_P(WalletTest, TheLinkBonusIsPaidOncePerAccountAndOncePerSocialIdentity) {
    Store().UpsertSocialUser({"1001", "Alexandra Smith", Secrets::HashPassword("alexandra-pw")});
    WebSocketTestClient social = Social();
    const auto token = [&social] {
        return social.Ok("login", {{"userId", "1001"}, {"password", "alexandra-pw"}})["accessToken"];
    };
    Player ann = Guest("ann");
    EXPECT_EQ(ann.backend.ErrorName("linkBonus"), "RewardNotEarned");
    ann.backend.Ok("linkSocial", {{"accessToken", token()}});
    // 2000 + 15000 = 17000. The second call reports a repeat and adds nothing.
    EXPECT_EQ(ann.backend.Ok("linkBonus")["values"]["Coins"], "17000");
    EXPECT_TRUE(ann.backend.Ok("linkBonus")["repeated"]);

    Player ben = Guest("ben");
    // forceLink moves the identity from ann's account to ben's. Ben's account has never had the
    // bonus, but the identity has, and that is enough to refuse it.
    ben.backend.Ok("linkSocial", {{"accessToken", token()}, {"forceLink", true}});
    EXPECT_EQ(ben.backend.ErrorName("linkBonus"), "RewardAlreadyClaimed");
    EXPECT_EQ(ben.Coins(), 2000);
    EXPECT_EQ(ann.Coins(), 17000);
}

TEST_P(WalletTest, AnInviteIsRewardedOncePerInvitedIdentityThatAGameRequestReached) {
    for (const auto& [id, name] :
         {std::pair{"1001", "Alexandra Smith"}, {"1003", "Chloe Martin"}, {"1004", "Dan Li"}}) {
        Store().UpsertSocialUser({id, name, Secrets::HashPassword("alexandra-pw")});
    }
    WebSocketTestClient social = Social();
    const std::string token =
        social.Ok("login", {{"userId", "1001"}, {"password", "alexandra-pw"}})["accessToken"];
    Player ann = Guest("ann");
    ann.backend.Ok("linkSocial", {{"accessToken", token}});
    const std::string request = social.Ok(
        "gameRequest", {{"accessToken", token}, {"message", "Come play"}, {"to", {"1003"}}})["request"];

    EXPECT_EQ(ann.backend.Ok("inviteReward", {{"request", request}, {"to", "1003"}})["values"]["Coins"],
              "2250");
    EXPECT_TRUE(ann.backend.Ok("inviteReward", {{"request", request}, {"to", "1003"}})["repeated"]);
    // The request went to 1003 alone, so 1004 earns nothing although that user exists.
    EXPECT_EQ(ann.backend.ErrorName("inviteReward", {{"request", request}, {"to", "1004"}}),
              "RewardNotEarned");
    EXPECT_EQ(ann.backend.ErrorName("inviteReward", {{"request", "feedfeedfeedfeed"}, {"to", "1004"}}),
              "RewardNotEarned");
    // Ben has not linked the identity that sent the request, so ann's request earns him nothing.
    Player ben = Guest("ben");
    EXPECT_EQ(ben.backend.ErrorName("inviteReward", {{"request", request}, {"to", "1003"}}),
              "RewardNotEarned");
    EXPECT_EQ(ann.Coins(), 2250);
}

// The rewards belong to the invited identity and to the post: moving the identity that earned them to a
// fresh account with forceLink earns neither again, and inviting oneself earns nothing.
TEST_P(WalletTest, AnInviteAndAPostEarnOnceWhicheverAccountHoldsTheIdentity) {
    for (const auto& [id, name] : {std::pair{"1001", "Alexandra Smith"}, {"1003", "Chloe Martin"}}) {
        Store().UpsertSocialUser({id, name, Secrets::HashPassword("alexandra-pw")});
    }
    WebSocketTestClient social = Social();
    const std::string token =
        social.Ok("login", {{"userId", "1001"}, {"password", "alexandra-pw"}})["accessToken"];
    const std::string request =
        social.Ok("gameRequest",
                  {{"accessToken", token}, {"message", "Come play"}, {"to", {"1003", "1001"}}})["request"];
    const std::string post =
        social.Ok("share", {{"accessToken", token}, {"link", "https://example.org/tiravel"}})["postId"];
    // A share reward has to name a match, so each claim first stakes an offline one for 500 coins.
    // Call is used instead of Ok because the caller wants to look at errors too.
    const auto claimBoth = [&](Player& player, const std::string& reference) {
        const std::string matchId = player.backend.Ok(
            "stake", {{"reason", "offline"}, {"reference", reference}, {"seats", 2}})["matchId"];
        return std::pair{player.backend.Call("inviteReward", {{"request", request}, {"to", "1003"}}),
                         player.backend.Call("shareReward", {{"postId", post}, {"matchId", matchId}})};
    };

    Player ann = Guest("ann");
    ann.backend.Ok("linkSocial", {{"accessToken", token}});
    // The request did reach 1001, so the refusal comes from ann holding that identity herself.
    EXPECT_EQ(ann.backend.ErrorName("inviteReward", {{"request", request}, {"to", "1001"}}),
              "RewardNotEarned")
        << "a self-invite";
    auto [annInvite, annShare] = claimBoth(ann, "m1");
    EXPECT_EQ(annInvite["result"]["reward"], 250) << annInvite;
    EXPECT_EQ(annShare["result"]["reward"], 50) << annShare;

    Player ben = Guest("ben");
    ben.backend.Ok("linkSocial", {{"accessToken", token}, {"forceLink", true}});
    // Ben claims with a match of his own, so it is the post that has been used up, not the match.
    auto [benInvite, benShare] = claimBoth(ben, "m2");
    EXPECT_EQ(benInvite["error"]["name"], "RewardAlreadyClaimed") << benInvite;
    EXPECT_EQ(benShare["error"]["name"], "RewardAlreadyClaimed") << benShare;
    EXPECT_EQ(ben.Coins(), 2000 - 500);
    EXPECT_EQ(ann.Coins(), 2000 - 500 + 250 + 50);
}

TEST_P(WalletTest, ConcurrentDebitsFromTwoConnectionsOfOneAccountNeverGoBelowZero) {
    Player ann = Guest("ann");
    WebSocketTestClient second = Backend();
    // Signing in with the same custom id puts this second connection on ann's account, so both
    // threads debit one balance.
    SignInGuest(second, "ann");
    // 2000 coins buy six paid spins of 300 (prizes aside); each connection tries ten.
    std::atomic<int> spins{0};
    std::int64_t prizes = 0;
    std::mutex prizesMutex;
    // The side goes into the reference, "a0" to "a9" and "b0" to "b9", so that no spin passes for
    // a repeat of another and goes uncharged.
    const auto spinTen = [&](WebSocketTestClient& client, const std::string& side) {
        for (int i = 0; i < 10; ++i) {
            const json reply =
                client.Call("spinWheel", {{"kind", "paid"}, {"reference", side + std::to_string(i)}});
            if (reply.contains("result")) {
                ++spins;
                // `prizes` is a plain integer written by two threads and needs the lock; the reads
                // after the join need none.
                const std::lock_guard lock(prizesMutex);
                prizes += reply["result"]["prize"].get<std::int64_t>();
            } else {
                EXPECT_EQ(reply["error"]["name"], "InsufficientBalance");
            }
        }
    };
    std::thread other([&] { spinTen(second, "b"); });
    spinTen(ann.backend, "a");
    other.join();
    EXPECT_GE(ann.Coins(), 0);
    // Without prizes, six spins succeed and leave 2000 - 1800 = 200. A debit lost between the two
    // connections would leave more coins than this sum allows.
    EXPECT_EQ(ann.Coins(), 2000 - 300 * spins + prizes);
}

TEST_P(WalletTest, AValueWithANulCharacterIsRefusedWholeOnEveryDatabase) {
    Player ann = Guest("ann");
    // The length is given because a string built from the literal alone would end at the NUL and
    // send just "Ann": 3 + 1 + 5 = 9 characters.
    const json reply = ann.backend.Call(
        "updateUserData", {{"data", {{"PlayerName", std::string("Ann\0Smith", 9)}, {"AvatarIndex", "3"}}}});
    EXPECT_EQ(reply["error"]["name"], "InvalidArguments");
    EXPECT_EQ(reply["error"]["details"]["field"], "data.PlayerName");
    EXPECT_EQ(ann.Value("PlayerName"), "(absent)");
    EXPECT_EQ(ann.Value("AvatarIndex"), "(absent)") << "nothing of a refused write is stored";
}

// Power-ups come from the store; here the test grants them as the store's purchase would.
TEST_P(WalletTest, APowerUpIsSpentOncePerReferenceAndNeverBeyondWhatIsOwned) {
    Player ann = Guest("ann");
    // Both rows carry the reference "grant-1" and both count, as they differ in their key.
    Store().TransactEconomy(clock.NowMilliseconds(), [&](EconomyTransaction& transaction) {
        transaction.Add(LedgerRow{ann.id, "SuperSix", 2, "purchase", "grant-1"});
        transaction.Add(LedgerRow{ann.id, "Immunity", 1, "purchase", "grant-1"});
    });
    // Without a count one is spent: 2 becomes 1.
    const json spent = ann.backend.Ok("usePowerUp", {{"powerUp", "SuperSix"}, {"reference", "roll-1"}});
    EXPECT_EQ(spent["values"]["SuperSix"], "1");
    const json again = ann.backend.Ok("usePowerUp", {{"powerUp", "SuperSix"}, {"reference", "roll-1"}});
    EXPECT_TRUE(again["repeated"].get<bool>());
    EXPECT_EQ(again["values"]["SuperSix"], "1");
    EXPECT_EQ(ann.Value("SuperSix"), "1") << "a retried request spends nothing more";

    // With one left, a spend of two is refused whole and not cut down to one, so "roll-2" below
    // still finds it.
    EXPECT_EQ(
        ann.backend.ErrorName("usePowerUp", {{"powerUp", "SuperSix"}, {"count", 2}, {"reference", "r2"}}),
        "InsufficientBalance");
    ann.backend.Ok("usePowerUp", {{"powerUp", "SuperSix"}, {"reference", "roll-2"}});
    EXPECT_EQ(ann.backend.ErrorName("usePowerUp", {{"powerUp", "SuperSix"}, {"reference", "roll-3"}}),
              "InsufficientBalance");
    EXPECT_EQ(ann.Value("SuperSix"), "0");

    EXPECT_EQ(ann.backend.Ok("usePowerUp",
                             {{"powerUp", "Immunity"}, {"reference", "shield"}})["values"]["Immunity"],
              "0");
    // Coins and Ruby are values of the account too, but they cannot be spent as power-ups.
    EXPECT_EQ(ann.backend.ErrorName("usePowerUp", {{"powerUp", "Coins"}, {"reference", "r4"}}),
              "InvalidArguments");
    EXPECT_EQ(ann.backend.ErrorName("usePowerUp", {{"powerUp", "Ruby"}, {"reference", "r5"}}),
              "InvalidArguments");
    EXPECT_EQ(ann.backend.ErrorName("usePowerUp", {{"powerUp", "SuperSix"}}), "InvalidArguments")
        << "a spend names its reference";

    const json newest = ann.Ledger()[0];
    EXPECT_EQ(newest["key"], "Immunity");
    EXPECT_EQ(newest["delta"], -1);
    EXPECT_EQ(newest["reason"], "usePowerUp");
    EXPECT_EQ(newest["reference"], "shield");
    // 1 + 2 + 3 = 6: neither the repeated request nor the refused ones left a row.
    EXPECT_EQ(ann.Ledger().size(), 6u) << "the initial coins, two grants and three spends";
}

// The server stops while a room match is under way: the room and the referee's record die with it, so
// the stakes go back when the server starts again.
TEST_P(WalletTest, AMatchUnderWayWhenTheServerStopsIsRefundedAtItsNextStart) {
    // Optional, so that each player can be built in place and dropped at a chosen moment: the
    // connections have to be open still when the server stops.
    std::optional<Player> before[2];
    before[0].emplace(Port(), "ann");
    before[1].emplace(Port(), "ben");
    // Copied now, because both players are gone by the time the late result needs their ids.
    const std::vector<std::string> seats = {before[0]->id, before[1]->id};
    EnterRoom(*before[0], "table-r", {{"m", "ClassicTwoPlayer500"}});
    EnterRoom(*before[1], "table-r");
    const std::string matchId = StartMatch("table-r", "ClassicTwoPlayer500", 2, 500);
    RestartServer();
    before[0].reset();
    before[1].reset();
    // The account outlives the restart, but the old connections do not, so ann signs in again on a
    // new one.
    Player ann = Guest("ann");
    EXPECT_EQ(ann.Coins(), 2000);
    EXPECT_EQ(ann.Ledger()[0]["reason"], "refund");
    EXPECT_EQ(ann.backend.Ok("settle", {{"matchId", matchId}, {"order", Order({ann.id})}})["state"],
              "refunded");
    EXPECT_EQ(SettleByRecord({matchId, {ann.id}, false, seats, {}}).state, "refunded")
        << "a result that comes after the refund pays nothing";
    EXPECT_EQ(ann.Coins(), 2000);
}

TIRAVEL_ON_EVERY_DATABASE(WalletTest);

// A wheel whose only winning sector pays nothing, one share reward a day and a small unconfirmed cap.
class CappedWalletTest : public WalletTest {
  protected:
    // The merge patch replaces the shipped sectors with these two. The 5000 coins at index 0 have
    // weight 0, so hitting them by mistake would show at once in the balance.
    json CataloguePatch() const override {
        return {{"wheel", {{"sectors", {{{"coins", 5000}, {"weight", 0}}, {{"coins", 0}, {"weight", 3}}}}}},
                {"shareRewardsPerDay", 1},
                {"unconfirmedGainPerDay", 700}};
    }
};

TEST_P(CappedWalletTest, AWeightOfNothingNeverWins) {
    Player ann = Guest("ann");
    // Six spins at 300 leave 200 of 2000 coins, which is too little for the seventh.
    for (int spin = 0; spin < 6; ++spin) {
        EXPECT_EQ(
            ann.backend.Ok("spinWheel", {{"kind", "paid"}, {"reference", std::to_string(spin)}})["sector"],
            1);
    }
    EXPECT_EQ(ann.Coins(), 2000 - 6 * 300);
    EXPECT_EQ(ann.backend.ErrorName("spinWheel", {{"kind", "paid"}, {"reference", "one more"}}),
              "InsufficientBalance");
}

TEST_P(CappedWalletTest, OfflinePrizesAreCappedDailyBeyondTheStakeAndRefereedOnesAreNot) {
    Player ann = Guest("ann");
    // Stakes 500 and wins against a bot, then returns the balance. Only the report of the player
    // backs the win, which is why the cap applies.
    const auto playOffline = [&ann](const std::string& reference) {
        const std::string matchId = ann.backend.Ok(
            "stake", {{"reason", "offline"}, {"reference", reference}, {"seats", 2}})["matchId"];
        ann.backend.Ok("settle", {{"matchId", matchId}, {"order", Order({ann.id, "_BOT1"})}});
        return ann.Coins();
    };
    // Each win pays 1000 for a stake of 500: the 500 gained count against the cap of 700 a day.
    EXPECT_EQ(playOffline("m1"), 2000 + 500);
    // The first win used 500 of the 700, so 200 of gain remain: 2500 - 500 + 500 + 200 = 2700.
    EXPECT_EQ(playOffline("m2"), 2500 + 200);
    EXPECT_EQ(playOffline("m3"), 2700) << "the stake comes back, nothing more";
    EXPECT_EQ(ann.Value("GamesPlayed"), "3");
    EXPECT_EQ(ann.Value("TwoPlayerWins"), "0") << "an offline match counts no win";

    // Ann sits alone at a table for two; a bot fills the other seat in the result and stakes
    // nothing.
    EnterRoom(ann, "lonely", {{"m", "ClassicTwoPlayer500"}});
    const std::string matchId = StartMatch("lonely", "ClassicTwoPlayer500", 2, 500);
    SettleByRecord({matchId, {ann.id, "_BOT0"}, false, {ann.id, "_BOT0"}, {}});
    // The whole prize is paid although the day's cap is already used up, and the win counts in
    // TwoPlayerWins as well.
    EXPECT_EQ(ann.Coins(), 2700 + 500) << "a refereed match was seen played: no cap";
    EXPECT_EQ(ann.Value("TwoPlayerWins"), "1");
    EXPECT_EQ(playOffline("m3b"), 3200) << "still capped offline";

    clock.Advance(24h);
    EXPECT_EQ(playOffline("m4"), 3200 + 500) << "a new day, a new cap";
}

TEST_P(CappedWalletTest, ASharedResultIsRewardedOncePerMatchAndAConfiguredNumberADay) {
    Store().UpsertSocialUser({"1001", "Alexandra Smith", Secrets::HashPassword("alexandra-pw")});
    WebSocketTestClient social = Social();
    const std::string token =
        social.Ok("login", {{"userId", "1001"}, {"password", "alexandra-pw"}})["accessToken"];
    Player ann = Guest("ann");
    // Each call makes a new post, so a refusal further down cannot come from a post that was used
    // before.
    const auto share = [&] {
        return social.Ok("share",
                         {{"accessToken", token}, {"link", "https://example.org/tiravel"}})["postId"];
    };
    const auto stake = [&ann](const std::string& reference) {
        return ann.backend.Ok("stake",
                              {{"reason", "offline"}, {"reference", reference}, {"seats", 2}})["matchId"];
    };
    const std::string first = stake("m1");
    const std::string post = share();
    // The match is her own and the post is real; what is missing is the link to the identity that
    // shared it.
    EXPECT_EQ(ann.backend.ErrorName("shareReward", {{"postId", post}, {"matchId", first}}), "RewardNotEarned")
        << "not linked yet";
    ann.backend.Ok("linkSocial", {{"accessToken", token}});
    EXPECT_EQ(ann.backend.ErrorName("shareReward", {{"postId", "1001_0000"}, {"matchId", first}}),
              "RewardNotEarned");
    // 2000 - 500 for the stake + 50 for the share = 1550.
    EXPECT_EQ(ann.backend.Ok("shareReward", {{"postId", post}, {"matchId", first}})["values"]["Coins"],
              "1550");
    EXPECT_TRUE(ann.backend.Ok("shareReward", {{"postId", post}, {"matchId", first}})["repeated"]);
    const std::string second = stake("m2");
    // Post and match are both unused here, so the limit of one reward a day is what refuses them.
    EXPECT_EQ(ann.backend.ErrorName("shareReward", {{"postId", share()}, {"matchId", second}}),
              "DailyLimitReached");
    // The limit is reached in this case too, yet the answer names the match: taking part in it is
    // checked before the daily count.
    EXPECT_EQ(ann.backend.ErrorName("shareReward", {{"postId", share()}, {"matchId", "someone-elses"}}),
              "NotInMatch");
    clock.Advance(24h);
    // A new day lifts the limit but does not free the old post, even for a match that was not
    // rewarded yet.
    EXPECT_EQ(ann.backend.ErrorName("shareReward", {{"postId", post}, {"matchId", second}}),
              "RewardAlreadyClaimed");
    ann.backend.Ok("shareReward", {{"postId", share()}, {"matchId", second}});
    // Two stakes of 500 and two rewards of 50. The second match is paid today, so yesterday's
    // refusal did not use it up.
    EXPECT_EQ(ann.Coins(), 2000 - 1000 + 100);
}

TIRAVEL_ON_EVERY_DATABASE(CappedWalletTest);

TEST(Catalogue, WeightsThatAreNegativeOrAddUpToNothingAreRefused) {
    // Swaps only the sectors in an otherwise valid catalogue, so a refusal can be put down to
    // them.
    const auto withSectors = [](json sectors) {
        json catalogue = ShippedCatalogue();
        catalogue["wheel"]["sectors"] = std::move(sectors);
        return catalogue.dump();
    };
    EXPECT_THROW(Catalogue::Parse(withSectors({{{"coins", 100}, {"weight", 0}}})), std::invalid_argument);
    // The sum is 2 and would pass a check of the total alone; the negative weight is refused on
    // its own account.
    EXPECT_THROW(
        Catalogue::Parse(withSectors({{{"coins", 100}, {"weight", -1}}, {{"coins", 5}, {"weight", 3}}})),
        std::invalid_argument);
    EXPECT_THROW(Catalogue::Parse(withSectors(json::array())), std::invalid_argument);
    // The counter-check: the same helper with a usable weight is accepted, so the refusals above
    // do not come from the rest of the file.
    EXPECT_EQ(Catalogue::Parse(withSectors({{{"coins", 100}, {"weight", 1}}})).TotalWheelWeight(), 1);
    EXPECT_THROW(Catalogue::Parse("{}"), std::invalid_argument);
}

// Pins the numbers as literals, so a change to the shipped catalogue has to be made here as well.
// Other tests build on the same values, such as 300 for a spin and 15000 for the link.
TEST(Catalogue, TheShippedOneHoldsTheGamesValues) {
    const Catalogue shipped = Catalogue::Shipped();
    EXPECT_EQ(shipped.tableStakes,
              (std::vector<std::int64_t>{500, 2000, 10000, 50000, 250000, 1000000, 2000000, 5000000}));
    // The position in a list is the `index` that buyPack takes: chat pack 0 costs 1000, chat pack
    // 1 costs 5000.
    EXPECT_EQ(shipped.chatPackPrices, (std::vector<std::int64_t>{1000, 5000, 10000, 50000, 100000, 250000}));
    EXPECT_EQ(shipped.emojiPackPrices, (std::vector<std::int64_t>{1000, 5000, 10000, 50000, 100000}));
    // The argument is the number of seats and the result a multiple of the stake: at a table for
    // four with a stake of 500 the winner receives 1500. One seat just gets its stake back.
    EXPECT_EQ(shipped.PrizesFor(4).firstTimesStake, 3);
    EXPECT_EQ(shipped.PrizesFor(3).secondTimesStake, 1);
    EXPECT_EQ(shipped.PrizesFor(2).secondTimesStake, 0);
    EXPECT_EQ(shipped.PrizesFor(1).firstTimesStake, 1);
    EXPECT_EQ(shipped.linkBonus, 15000);
    EXPECT_EQ(shipped.inviteReward, 250);
    EXPECT_EQ(shipped.shareReward, 50);
    EXPECT_EQ(shipped.paidSpinCost, 300);
}

}  // namespace
}  // namespace tiravel::server::testing
