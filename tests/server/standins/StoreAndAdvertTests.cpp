#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <thread>

#include "server/standins/SignedDocument.h"
#include "server/standins/StandInKeys.h"
#include "tests/server/ServerFixture.h"

namespace tiravel::server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A signed-in player with a backend connection, and the store and advert connections signed in with the
// realtime token the backend issued (opened on first use).
struct Player {
    Player(std::uint16_t port, const std::string& customId)
        : port(port), backend(port, "/backend"), id(ServerFixture::SignInGuest(backend, customId)) {}

    std::string Token() {
        return backend.Ok("getRealtimeToken", {{"appId", ServerFixture::kRealtimeAppId}})["token"];
    }
    WebSocketTestClient& Store() { return SignedIn(store, "/store"); }
    WebSocketTestClient& Adverts() { return SignedIn(adverts, "/ads"); }

    std::string Value(const std::string& key) {
        const json data = backend.Ok("getUserData")["data"];
        return data.contains(key) ? data[key]["value"].get<std::string>() : "(absent)";
    }
    std::int64_t Coins() { return std::stoll(Value("Coins")); }

    std::uint16_t port;
    WebSocketTestClient backend;
    std::string id;

  private:
    WebSocketTestClient& SignedIn(std::optional<WebSocketTestClient>& client, const std::string& path) {
        if (!client) {
            client.emplace(port, path);
            client->Ok("signIn", {{"playerId", id}, {"token", Token()}});
        }
        return *client;
    }

    std::optional<WebSocketTestClient> store;
    std::optional<WebSocketTestClient> adverts;
};

// The store and advert stand-ins with the shipped catalogue, but two advert rewards a day. A guest starts
// with 2000 coins; "coins_5000" credits 5000, a rewarded video pays 250 after 15 s.
class StoreAndAdvertTest : public ServerFixture {
  protected:
    void Configure(ServerConfig& config) override {
        std::ifstream in(std::string(TIRAVEL_SOURCE_DIR) + "/server/economy/catalogue.json");
        json catalogue = json::parse(in);
        catalogue["adRewardsPerDay"] = 2;
        catalogueFolder = std::make_unique<TemporaryDirectory>();
        config.catalogueFile = catalogueFolder->Path() / "catalogue.json";
        std::ofstream(config.catalogueFile) << catalogue.dump();
    }

    Player Guest(const std::string& customId) const { return Player(Port(), customId); }

    // Connections to the stand-ins that nobody signed in to, opened on first use (the server starts in
    // SetUp).
    WebSocketTestClient& StoreClient() {
        if (!store) {
            store.emplace(Port(), "/store");
        }
        return *store;
    }
    WebSocketTestClient& AdvertsClient() {
        if (!adverts) {
            adverts.emplace(Port(), "/ads");
        }
        return *adverts;
    }

    static json Buy(const std::string& productId, Player& buyer) {
        return buyer.Store().Ok("buy", {{"productId", productId}})["receipt"];
    }
    json WatchedVideo(Player& viewer) {
        const std::string viewId = viewer.Adverts().Ok("startVideo")["viewId"];
        clock.Advance(15s);
        return viewer.Adverts().Ok("finishVideo", {{"viewId", viewId}})["completion"];
    }

    std::optional<WebSocketTestClient> store;
    std::optional<WebSocketTestClient> adverts;
    std::unique_ptr<TemporaryDirectory> catalogueFolder;
};

TEST_P(StoreAndAdvertTest, AStoreReceiptIsCreditedOnceAndARepeatAnswersTheFirstAnswer) {
    Player ann = Guest("ann");
    const json receipt = Buy("coins_5000", ann);
    const json first = ann.backend.Ok("purchase", {{"receipt", receipt}});
    EXPECT_EQ(first["granted"], 5000);
    EXPECT_EQ(first["values"]["Coins"], "7000");
    EXPECT_FALSE(first.value("repeated", false));

    const json again = ann.backend.Ok("purchase", {{"receipt", receipt}});
    EXPECT_TRUE(again["repeated"].get<bool>());
    EXPECT_EQ(again["receiptId"], first["receiptId"]);
    EXPECT_EQ(again["values"], first["values"]);
    EXPECT_EQ(ann.Coins(), 7000);
    const json rows = ann.backend.Ok("getLedger")["rows"];
    EXPECT_EQ(
        std::count_if(rows.begin(), rows.end(), [](const json& row) { return row["reason"] == "purchase"; }),
        1);
}

TEST_P(StoreAndAdvertTest, OneReceiptSentFromTwoConnectionsAtOnceIsCreditedOnce) {
    Player ann = Guest("ann");
    WebSocketTestClient second(Port(), "/backend");
    SignInGuest(second, "ann");
    const json receipt = Buy("coins_100000", ann);
    json otherReply;
    std::thread other([&] { otherReply = second.Ok("purchase", {{"receipt", receipt}}); });
    const json reply = ann.backend.Ok("purchase", {{"receipt", receipt}});
    other.join();
    EXPECT_NE(reply.value("repeated", false), otherReply.value("repeated", false))
        << "one of them is the repeat";
    EXPECT_EQ(ann.Coins(), 102000);
}

TEST_P(StoreAndAdvertTest, SuperDiceAndTheRemovalOfAdvertsAreTheAccountsOwn) {
    Player ann = Guest("ann");
    EXPECT_EQ(ann.backend.Ok("purchase", {{"receipt", Buy("super_dice_5", ann)}})["values"]["SuperSix"], "5");
    EXPECT_EQ(ann.backend.Ok("purchase", {{"receipt", Buy("remove_ads", ann)}})["values"]["UserRemovedAds"],
              "1");
    EXPECT_EQ(ann.Coins(), 2000) << "store products cost no coins";

    Player bob = Guest("bob");
    const json write =
        bob.backend.Ok("updateUserData", {{"data", {{"UserRemovedAds", "1"}, {"PlayerName", "Bob"}}}});
    EXPECT_EQ(write["ignoredKeys"], json({"UserRemovedAds"})) << "only a purchase removes adverts";
    EXPECT_EQ(bob.Value("UserRemovedAds"), "(absent)");
}

TEST_P(StoreAndAdvertTest, AForgedAlteredOrAnotherAccountsReceiptPaysNothing) {
    Player ann = Guest("ann");
    Player bob = Guest("bob");
    const json receipt = Buy("coins_5000", ann);
    const json fields = json::parse(receipt["payload"].get<std::string>());

    json altered = fields;
    altered["productId"] = "coins_2000000";
    TemporaryDirectory elsewhere;
    const SigningKey forger = SigningKey::LoadOrCreate(elsewhere.Path() / "forger.key");
    json ownFields = fields;
    ownFields.erase("kind");
    const SignedDocument forged = SignedDocument::Sign(forger, SignedDocument::kStoreReceipt, ownFields);
    const json completion = WatchedVideo(ann);

    const struct {
        const char* what;
        Player& sender;
        json receipt;
        const char* error;
    } cases[] = {
        {"signed by another key", ann, forged.ToJson(), "InvalidSignature"},
        {"altered after signing",
         ann,
         {{"payload", altered.dump()}, {"signature", receipt["signature"]}},
         "InvalidSignature"},
        {"a signature that is no signature",
         ann,
         {{"payload", receipt["payload"]}, {"signature", "AAAA"}},
         "InvalidSignature"},
        {"an advert completion", ann, completion, "InvalidSignature"},
        {"made for another account", bob, receipt, "SignedForAnotherAccount"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(test.sender.backend.ErrorName("purchase", {{"receipt", test.receipt}}), test.error)
            << test.what;
    }
    EXPECT_EQ(ann.Coins(), 2000);
    EXPECT_EQ(bob.Coins(), 2000);
    EXPECT_EQ(ann.backend.Ok("purchase", {{"receipt", receipt}})["values"]["Coins"], "7000")
        << "the genuine receipt still pays its owner, once";
}

TEST_P(StoreAndAdvertTest, TheStoreSellsOnlyItsCatalogue) {
    Player ann = Guest("ann");
    const json products = StoreClient().Ok("getProducts")["products"];
    ASSERT_FALSE(products.empty());
    EXPECT_EQ(products[0]["productId"], "coins_5000");
    EXPECT_EQ(products[0]["price"], "$0.99");
    EXPECT_EQ(ann.Store().ErrorName("buy", {{"productId", "coins_free"}}), "UnknownProduct");
    EXPECT_EQ(ann.Store().ErrorName("buy", {{"productId", "coins_5000"}, {"account", "not an account"}}),
              "InvalidArguments");
}

TEST_P(StoreAndAdvertTest, ABuyOrAVideoIsMadeForTheSignedInPlayerOnly) {
    Player ann = Guest("ann");
    Player bob = Guest("bob");
    EXPECT_EQ(StoreClient().ErrorName("buy", {{"productId", "coins_5000"}, {"account", ann.id}}),
              "NotSignedIn");
    EXPECT_EQ(AdvertsClient().ErrorName("startVideo", {{"account", ann.id}}), "NotSignedIn");
    EXPECT_EQ(AdvertsClient().ErrorName("finishVideo", {{"account", ann.id}, {"viewId", "v"}}),
              "NotSignedIn");

    const struct {
        const char* what;
        json args;
    } forgedSignIns[] = {
        {"another player's token", {{"playerId", ann.id}, {"token", bob.Token()}}},
        {"a token that was never issued", {{"playerId", ann.id}, {"token", "0123456789abcdef"}}},
    };
    for (const auto& test : forgedSignIns) {
        EXPECT_EQ(StoreClient().ErrorName("signIn", test.args), "InvalidToken") << test.what;
        EXPECT_EQ(AdvertsClient().ErrorName("signIn", test.args), "InvalidToken") << test.what;
    }
    EXPECT_EQ(StoreClient().ErrorName("buy", {{"productId", "coins_5000"}}), "NotSignedIn")
        << "a refused sign-in signs nothing in";

    EXPECT_EQ(ann.Store().ErrorName("buy", {{"productId", "coins_5000"}, {"account", bob.id}}),
              "AccessDenied");
    EXPECT_EQ(ann.Adverts().ErrorName("startVideo", {{"account", bob.id}}), "AccessDenied");
    const json receipt = ann.Store().Ok("buy", {{"productId", "coins_5000"}, {"account", ann.id}});
    EXPECT_EQ(receipt["account"], ann.id);
    EXPECT_EQ(json::parse(receipt["receipt"]["payload"].get<std::string>())["account"], ann.id);
    EXPECT_EQ(bob.Coins(), 2000);
}

TEST_P(StoreAndAdvertTest, AVideoClosedBeforeItsEndIsOverAndEarnsNothing) {
    Player ann = Guest("ann");
    const std::string viewId = ann.Adverts().Ok("startVideo")["viewId"];
    clock.Advance(14s);
    const json early = ann.Adverts().Call("finishVideo", {{"viewId", viewId}});
    EXPECT_EQ(early["error"]["name"], "AdVideoNotFinished");
    EXPECT_EQ(early["error"]["details"]["remainingMilliseconds"], 1000);
    clock.Advance(1s);
    EXPECT_EQ(ann.Adverts().ErrorName("finishVideo", {{"viewId", viewId}}), "AdVideoNotFound")
        << "waiting after closing it does not bring it back";

    Player bob = Guest("bob");
    const std::string bobsView = bob.Adverts().Ok("startVideo")["viewId"];
    clock.Advance(15s);
    EXPECT_EQ(ann.Adverts().ErrorName("finishVideo", {{"viewId", bobsView}}), "AdVideoNotFound")
        << "another account's video";
}

TEST_P(StoreAndAdvertTest, AWatchedVideoPaysOncePerCompletionUpToTheDailyNumber) {
    Player ann = Guest("ann");
    const json first = WatchedVideo(ann);
    const json paid = ann.backend.Ok("adReward", {{"completion", first}});
    EXPECT_EQ(paid["reward"], 250);
    EXPECT_EQ(paid["values"]["Coins"], "2250");
    EXPECT_TRUE(ann.backend.Ok("adReward", {{"completion", first}})["repeated"].get<bool>());

    ann.backend.Ok("adReward", {{"completion", WatchedVideo(ann)}});
    const json third = WatchedVideo(ann);
    EXPECT_EQ(ann.backend.ErrorName("adReward", {{"completion", third}}), "DailyLimitReached");
    EXPECT_EQ(ann.Coins(), 2500);

    Player bob = Guest("bob");
    EXPECT_EQ(bob.backend.ErrorName("adReward", {{"completion", third}}), "SignedForAnotherAccount");
    EXPECT_EQ(ann.backend.ErrorName("adReward", {{"completion", Buy("coins_5000", ann)}}), "InvalidSignature")
        << "a receipt is no completion";

    clock.Advance(24h);
    EXPECT_EQ(ann.backend.Ok("adReward", {{"completion", third}})["values"]["Coins"], "2750")
        << "a refusal is not remembered: the next day pays it";
}

TEST_P(StoreAndAdvertTest, TheSigningKeysStayInTheDataFolderForTheirOwnerOnly) {
    for (const char* name : {StandInKeys::kStoreKeyFileName, StandInKeys::kAdvertsKeyFileName}) {
        struct stat status {};
        ASSERT_EQ(::stat((DataFolder() / name).c_str(), &status), 0) << name;
        EXPECT_EQ(status.st_mode & 0777, 0600) << name;
    }
    const std::string published = StoreClient().Ok("getPublicKey")["publicKey"];
    EXPECT_EQ(
        SigningKey::Load(DataFolder() / StandInKeys::kStoreKeyFileName).PublicKey().PublicKeyBase64Url(),
        published);
    EXPECT_NE(AdvertsClient().Ok("getPublicKey")["publicKey"], published)
        << "each stand-in has a key of its own";
}

TIRAVEL_ON_EVERY_DATABASE(StoreAndAdvertTest);

// A backend that serves no store stand-in but is given the store's key file, as a second server process
// on the same database is: it credits what that store signed.
class StoreElsewhereTest : public ServerFixture {
  protected:
    void Configure(ServerConfig& config) override {
        config.storeStandIn = false;
        config.storeKeyFile = keyFolder.Path() / "store.key";
        storeKey.emplace(SigningKey::LoadOrCreate(config.storeKeyFile));
    }

    TemporaryDirectory keyFolder;
    std::optional<SigningKey> storeKey;
};

TEST_P(StoreElsewhereTest, ReceiptsOfAStoreServedElsewhereAreCheckedWithItsKeyFile) {
    Player ann(Port(), "ann");
    EXPECT_THROW(WebSocketTestClient(Port(), "/store"), std::exception) << "no /store here";
    const SignedDocument receipt = SignedDocument::Sign(
        *storeKey, SignedDocument::kStoreReceipt,
        {{"productId", "coins_5000"}, {"receiptId", "r-1"}, {"account", ann.id}, {"purchasedAt", 0}});
    EXPECT_EQ(ann.backend.Ok("purchase", {{"receipt", receipt.ToJson()}})["values"]["Coins"], "7000");
}

TIRAVEL_ON_EVERY_DATABASE(StoreElsewhereTest);

TEST(SigningKeyTest, AKeyIsMadeOnceAndReadAgainButNotFromAFileOthersMayRead) {
    TemporaryDirectory folder;
    const std::filesystem::path file = folder.Path() / "keys" / "store.key";
    const SigningKey made = SigningKey::LoadOrCreate(file);
    const SigningKey read = SigningKey::LoadOrCreate(file);
    EXPECT_EQ(made.PublicKey().PublicKeyBase64Url(), read.PublicKey().PublicKeyBase64Url());
    const std::string signature = made.Sign("a receipt");
    EXPECT_TRUE(read.PublicKey().Verifies("a receipt", signature));
    EXPECT_FALSE(read.PublicKey().Verifies("a receipt!", signature));

    std::filesystem::permissions(file, std::filesystem::perms::group_read,
                                 std::filesystem::perm_options::add);
    EXPECT_THROW(SigningKey::Load(file), std::runtime_error);
    EXPECT_THROW(SigningKey::Load(folder.Path() / "none.key"), std::runtime_error);
}

TEST(SigningKeyTest, AFileThatHoldsNoSeedIsRefused) {
    TemporaryDirectory folder;
    const std::filesystem::path file = folder.Path() / "store.key";
    const SigningKey made = SigningKey::LoadOrCreate(file);
    std::ifstream in(file);
    std::string seed;
    std::getline(in, seed);
    EXPECT_EQ(seed.size(), 43u) << "32 bytes in unpadded base64url";
    for (const std::string& text : {std::string("-----BEGIN PRIVATE KEY-----\n"), seed.substr(1) + "\n",
                                    seed + "AA\n", std::string("\n")}) {
        std::filesystem::remove(file);
        const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::write(descriptor, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(descriptor);
        EXPECT_THROW(SigningKey::Load(file), std::runtime_error) << text;
    }
}

}  // namespace
}  // namespace tiravel::server::testing
