/*
 * Runs the wallet calls of NetGameBackend against a real server process and checks balances,
 * refusals and how a repeated request is answered. Run turns a pair of asynchronous callbacks into
 * one Outcome by draining the main thread until either has fired, and the tests then read the
 * reply or the error's name. Apart from the signed-out case, the tests sign a guest in first,
 * since the wallet belongs to the account of the connection. GoogleTest builds a new fixture for
 * each test, and with it a server and a database, so balances start afresh and request ids such as
 * "match-1" may recur between tests.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/net/NetGameBackend.h"
#include "tests/platform/net/NetTestSupport.h"

namespace tiravel::net::testing {
namespace {

// The wallet operations of the game backend against a tiravel-server with its shipped catalogue: a guest
// starts with 2000 coins, an offline match stakes 500 and pays twice the stake to the first of two seats, a
// chat pack 0 costs 1000, a paid spin 300.
class NetWalletTest : public ::testing::Test {
  protected:
    // The reply is set on success, the error on a refusal. Both stay empty if neither callback
    // fires before RunUntil gives up, which Run has by then recorded as a failure.
    struct Outcome {
        std::optional<WalletReply> reply;
        std::optional<BackendError> error;
    };

    // `call` receives the two handlers and passes them on to a backend operation. The tests write
    // it as a generic lambda, whose `auto` parameters take the handlers as they are.
    template <class Call>
    Outcome Run(Call call) {
        Outcome outcome;
        call([&](const WalletReply& reply) { outcome.reply = reply; },
             [&](const BackendError& error) { outcome.error = error; });
        // An EXPECT, because the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(main.RunUntil([&] { return outcome.reply || outcome.error; }));
        return outcome;
    }

    // Gives the player id, which the tests use as a place in Settle and as the key of GetUserData,
    // or an empty string if the login failed or never answered.
    std::string SignInGuest(const std::string& customId) {
        std::optional<LoginResult> login;
        std::optional<BackendError> error;
        backend.LoginWithCustomId(
            kTitleId, customId, true, [&](const LoginResult& result) { login = result; },
            [&](const BackendError& failure) { error = failure; });
        EXPECT_TRUE(main.RunUntil([&] { return login || error; }));
        return login ? login->playerId : std::string();
    }

    // Empty when there is no error, so comparing it with "" prints the name of an unexpected
    // refusal in the failure message.
    static std::string ErrorName(const Outcome& outcome) {
        return outcome.error ? outcome.error->errorName : std::string();
    }

    // The order of these members matters: the server needs the folder's path, the network thread
    // the dispatcher, and the backend all of them and the port. Destruction runs the other way, so
    // the backend goes before the thread and dispatcher it refers to, and the server before its
    // folder is removed.
    ScratchFolder folder;
    ServerProcess server{folder.Path()};
    MainThread main;
    NetworkThread network{main.dispatcher};
    NetGameBackend backend{network, main.dispatcher, LoopbackSettings(server.Port())};
};

TEST_F(NetWalletTest, AnOfflineMatchStakesOnceAndPaysItsWinnerOnce) {
    const std::string me = SignInGuest("wallet-device-1");
    // Kept as a lambda so that the very same request, with the same id, can be sent twice.
    const auto stake = [&](auto onSuccess, auto onError) {
        backend.StakeOffline("match-1", 2, onSuccess, onError);
    };
    const Outcome staked = Run(stake);
    ASSERT_EQ(ErrorName(staked), "");
    EXPECT_EQ(staked.reply->amount, 500);
    EXPECT_EQ(staked.reply->seats, 2);
    EXPECT_EQ(staked.reply->values.at("Coins"), "1500");
    EXPECT_EQ(staked.reply->values.at("GamesPlayed"), "1");

    // The second call is answered with the first match and marked as repeated, not staked anew.
    const Outcome again = Run(stake);
    ASSERT_EQ(ErrorName(again), "");
    EXPECT_TRUE(again.reply->repeated);
    EXPECT_EQ(again.reply->matchId, staked.reply->matchId);

    // The places are listed winner first: the guest gets 2 x 500 = 1000, so 1500 becomes 2500.
    const auto settle = [&](auto onSuccess, auto onError) {
        backend.Settle(staked.reply->matchId, {me, "bot_1"}, false, onSuccess, onError);
    };
    const Outcome settled = Run(settle);
    ASSERT_EQ(ErrorName(settled), "");
    EXPECT_EQ(settled.reply->state, "settled");
    EXPECT_EQ(settled.reply->values.at("Coins"), "2500");
    EXPECT_EQ(settled.reply->values.at("TotalEarnings"), "1000");

    const Outcome settledAgain = Run(settle);
    ASSERT_EQ(ErrorName(settledAgain), "");
    EXPECT_TRUE(settledAgain.reply->repeated);
    // Reads the stored record as a check apart from the replies. A second stake would leave 2000
    // here, a second prize 3500.
    std::optional<UserDataMap> record;
    backend.GetUserData(me, [&](const UserDataMap& data) { record = data; }, {});
    ASSERT_TRUE(main.RunUntil([&] { return record.has_value(); }));
    EXPECT_EQ(record->at("Coins").value, "2500") << "the stake taken once, the prize paid once";
}

TEST_F(NetWalletTest, AMatchStakedBeforeTheServerRestartedIsSettledAfterIt) {
    const std::string me = SignInGuest("wallet-device-restart");
    const Outcome staked = Run(
        [&](auto onSuccess, auto onError) { backend.StakeOffline("match-restart", 2, onSuccess, onError); });
    ASSERT_EQ(ErrorName(staked), "");

    server.Restart();
    Outcome settled;
    // The restart breaks the connection, so the first calls may fail with a connection error. Up
    // to three are made; a success or any other refusal ends the loop.
    for (int call = 0; call < 3; ++call) {
        settled = Run([&](auto onSuccess, auto onError) {
            backend.Settle(staked.reply->matchId, {me, "bot_1"}, false, onSuccess, onError);
        });
        if (ErrorName(settled) != "ConnectionLost" && ErrorName(settled) != "ConnectionFailed") {
            break;
        }
    }
    ASSERT_EQ(ErrorName(settled), "") << settled.error->message;
    EXPECT_EQ(settled.reply->state, "settled");
    // 2000 - 500 + 1000: the match and its stake outlived the server process that recorded them.
    EXPECT_EQ(settled.reply->values.at("Coins"), "2500");
}

TEST_F(NetWalletTest, APackIsBoughtOnceAtItsOwnPriceAndTooDearAPackIsRefused) {
    SignInGuest("wallet-device-2");
    const Outcome bought = Run([&](auto onSuccess, auto onError) {
        backend.BuyPack(PackList::Chats, 0, "buy-1", onSuccess, onError);
    });
    ASSERT_EQ(ErrorName(bought), "");
    EXPECT_EQ(bought.reply->amount, 1000);
    EXPECT_EQ(bought.reply->values.at("Coins"), "1000");
    // Owned packs are kept as text, here a semicolon and the quoted index of pack 0.
    EXPECT_EQ(bought.reply->values.at("Chats"), ";'0'");

    // A new request id makes this a second purchase and not a repeat of "buy-1", so it is refused
    // because the pack is owned.
    const Outcome owned = Run([&](auto onSuccess, auto onError) {
        backend.BuyPack(PackList::Chats, 0, "buy-2", onSuccess, onError);
    });
    EXPECT_EQ(ErrorName(owned), "PackAlreadyOwned");
    // Only 1000 coins are left by now, which do not cover this pack.
    const Outcome tooDear = Run([&](auto onSuccess, auto onError) {
        backend.BuyPack(PackList::Emoji, 1, "buy-3", onSuccess, onError);
    });
    EXPECT_EQ(ErrorName(tooDear), "InsufficientBalance");
}

TEST_F(NetWalletTest, TheWheelLandsOnTheServersSectorAndKeepsTheServersFreeTime) {
    SignInGuest("wallet-device-3");
    const Outcome early = Run([&](auto onSuccess, auto onError) {
        backend.SpinWheel(WheelSpin::Free, "spin-1", onSuccess, onError);
    });
    EXPECT_EQ(ErrorName(early), "FreeSpinNotReady") << "a new account's free spin starts its interval";
    EXPECT_NE(early.error->details.find("nextFreeSpinAt"), std::string::npos);

    const Outcome paid = Run([&](auto onSuccess, auto onError) {
        backend.SpinWheel(WheelSpin::Paid, "spin-2", onSuccess, onError);
    });
    ASSERT_EQ(ErrorName(paid), "");
    // Eight sectors, numbered 0 to 7, the same count as in the catalogue.
    ASSERT_GE(paid.reply->sector, 0);
    ASSERT_LT(paid.reply->sector, 8);
    EXPECT_GE(paid.reply->amount, 100);
    // The cost and the prize are booked together: a prize of 500, for example, leaves 2000 - 300 +
    // 500 = 2200.
    EXPECT_EQ(paid.reply->values.at("Coins"), std::to_string(2000 - 300 + paid.reply->amount));
    EXPECT_GT(paid.reply->nextFreeSpinAt, 1'700'000'000'000);
    EXPECT_FALSE(paid.reply->nextFreeSpinTicks.empty());
}

TEST_F(NetWalletTest, TheCatalogueGivesTheShopsPricesAndTheWheelsSectors) {
    SignInGuest("wallet-device-5");
    std::optional<EconomyCatalogue> catalogue;
    std::optional<BackendError> error;
    backend.GetCatalogue([&](const EconomyCatalogue& c) { catalogue = c; },
                         [&](const BackendError& e) { error = e; });
    ASSERT_TRUE(main.RunUntil([&] { return catalogue || error; }));
    ASSERT_TRUE(catalogue.has_value()) << error->message;
    EXPECT_EQ(catalogue->chatPackPrices,
              (std::vector<std::int64_t>{1000, 5000, 10000, 50000, 100000, 250000}));
    EXPECT_EQ(catalogue->emojiPackPrices.size(), 5u);
    EXPECT_EQ(catalogue->paidSpinCost, 300);
    EXPECT_EQ(catalogue->freeSpinIntervalSeconds, 10);
    ASSERT_EQ(catalogue->wheelSectors.size(), 8u);
    EXPECT_EQ(catalogue->wheelSectors[7].coins, 5000);
    EXPECT_EQ(catalogue->wheelSectors[7].weight, 1);
}

// The guest still has coins, so InsufficientBalance here speaks of the number of power-ups held.
TEST_F(NetWalletTest, APowerUpNotOwnedIsNotSpent) {
    SignInGuest("wallet-device-4");
    for (const PowerUp powerUp : {PowerUp::SuperSix, PowerUp::Immunity}) {
        const Outcome refused = Run([&](auto onSuccess, auto onError) {
            backend.UsePowerUp(powerUp, 1, "spend-1", onSuccess, onError);
        });
        EXPECT_EQ(ErrorName(refused), "InsufficientBalance") << "a new account owns none";
    }
}

TEST_F(NetWalletTest, ASignedOutConnectionHasNoWallet) {
    const Outcome refused =
        Run([&](auto onSuccess, auto onError) { backend.StakeOffline("match-1", 2, onSuccess, onError); });
    EXPECT_EQ(ErrorName(refused), "NotSignedIn");
}

}  // namespace
}  // namespace tiravel::net::testing
