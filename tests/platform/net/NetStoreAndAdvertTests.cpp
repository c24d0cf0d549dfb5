/*
 * Checks purchases, rewarded videos and banners from the client's call to the credited wallet. The
 * store and advert services share the backend that signs the player in. A purchase runs from Buy
 * through the prompt to a signed receipt, which the backend turns into coins; a video runs from
 * Watch through the display to a completion, which is claimed in the same way. The prompt and the
 * display are test doubles steered by the test, and the server's answers arrive while main is
 * pumped.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/net/NetAdvertService.h"
#include "platform/net/NetGameBackend.h"
#include "platform/net/NetStoreService.h"
#include "platform/services/ServiceErrors.h"
#include "tests/platform/net/NetTestSupport.h"

namespace tiravel::net::testing {
namespace {

using namespace std::chrono_literals;

// The store's dialog: remembers what it was asked and answers as the test says.
class AnsweringStorePrompt : public IStorePrompt {
  public:
    // Answers from inside the call, so the store has its answer before Confirm returns. A test
    // therefore sets confirm before it calls Buy.
    void Confirm(const StoreProduct& product, std::function<void(bool)> onAnswer) override {
        asked.push_back(product);
        onAnswer(confirm);
    }
    bool confirm = true;
    std::vector<StoreProduct> asked;
};

// The advert display: keeps the video's callback until the test ends the video.
class HeldAdvertDisplay : public IAdvertDisplay {
  public:
    void ShowBanner() override { bannerShown = true; }
    void HideBanner() override { bannerShown = false; }
    // Closes the interstitial at once and only notes the time it was given, so no test has to sit
    // through it.
    void ShowInterstitial(double closableAfterSeconds, std::function<void()> onClosed) override {
        interstitialClosableAfter = closableAfterSeconds;
        onClosed();
    }
    // Returns with the video still running. It ends when the test calls endVideo, with true for
    // watched to the end and false for closed early.
    void PlayRewardedVideo(double seconds, std::function<void(bool)> onEnded) override {
        videoSeconds = seconds;
        endVideo = std::move(onEnded);
    }
    bool bannerShown = false;
    double interstitialClosableAfter = 0;
    double videoSeconds = 0;
    // Empty until a video is asked for, which lets a test check that none was played.
    std::function<void(bool)> endVideo;
};

// The store and advert clients and the wallet against a tiravel-server serving both stand-ins, with a
// rewarded video of one second. A guest starts with 2000 coins; "coins_5000" credits 5000, a video 250.
class NetStoreAndAdvertTest : public ::testing::Test {
  protected:
    // The body runs after all members are built, so the addresses of prompt and display are valid
    // although both are declared after the services.
    NetStoreAndAdvertTest() {
        store.UsePrompt(&prompt);
        adverts.UseDisplay(&display);
    }

    // Signs in the shared backend, so the store and the adverts act for this player from then on.
    // If no login arrives in time, the failure is recorded and the id returned is empty.
    std::string SignInGuest(const std::string& customId) {
        std::optional<LoginResult> login;
        backend.LoginWithCustomId(kTitleId, customId, true,
                                  [&](const LoginResult& result) { login = result; }, {});
        EXPECT_TRUE(main.RunUntil([&] { return login.has_value(); }));
        return login ? login->playerId : std::string();
    }

    // Turns the callback into a return value by pumping main until the answer is there. If none
    // comes, the result carries "no answer" as its error, so the caller has something to print.
    StorePurchaseResult Buy(const std::string& productId, const std::string& playerId) {
        std::optional<StorePurchaseResult> result;
        store.Buy(productId, playerId, [&](const StorePurchaseResult& answer) { result = answer; });
        EXPECT_TRUE(main.RunUntil([&] { return result.has_value(); }));
        return result.value_or(StorePurchaseResult{std::nullopt, false, "no answer"});
    }

    // The reply or the error of one wallet call. ErrorName() is empty when there is no error, so
    // comparing it with "" prints the name of the error when a call is refused.
    struct Outcome {
        std::optional<WalletReply> reply;
        std::optional<BackendError> error;
        std::string ErrorName() const { return error ? error->errorName : std::string(); }
    };
    // Takes any callable that accepts a success and an error callback, so purchases and advert
    // claims share one wait. Both callbacks write to the local outcome, and either one ends the
    // wait.
    template <class Call>
    Outcome Wallet(Call call) {
        Outcome outcome;
        call([&](const WalletReply& reply) { outcome.reply = reply; },
             [&](const BackendError& error) { outcome.error = error; });
        EXPECT_TRUE(main.RunUntil([&] { return outcome.reply || outcome.error; }));
        return outcome;
    }
    Outcome Purchase(const StoreReceipt& receipt) {
        return Wallet([&](auto onSuccess, auto onError) { backend.Purchase(receipt, onSuccess, onError); });
    }

    // Plays a video and ends it after `watched` on the main thread's clock.
    RewardedVideoResult Watch(const std::string& playerId, bool toItsEnd, std::chrono::milliseconds watched) {
        std::optional<RewardedVideoResult> result;
        adverts.ShowRewardedVideo(playerId, [&](const RewardedVideoResult& answer) { result = answer; });
        // The held callback is the sign that the video has begun; only then does the time watched
        // start to count.
        EXPECT_TRUE(main.RunUntil([&] { return static_cast<bool>(display.endVideo); }));
        main.RunFor(watched);
        // Empties endVideo before calling the callback. Were it left set, the next Watch would
        // take it for its own video and end one that is already over.
        std::exchange(display.endVideo, nullptr)(toItsEnd);
        EXPECT_TRUE(main.RunUntil([&] { return result.has_value(); }));
        return result.value_or(RewardedVideoResult{std::nullopt, "no answer"});
    }

    ScratchFolder folder;
    // Sets the video's length to one second, against which the 0 ms and 1100 ms of the tests are
    // measured. The server is declared before the clients because they need its port.
    ServerProcess server{folder.Path(),
                         {"--store-stand-in", "--ads-stand-in", "--data-dir",
                          (folder.Path() / "data").string(), "--ad-video-seconds", "1"}};
    MainThread main;
    NetworkThread network{main.dispatcher};
    NetGameBackend backend{network, main.dispatcher, LoopbackSettings(server.Port())};
    NetStoreService store{network, main.dispatcher, LoopbackSettings(server.Port()), backend};
    NetAdvertService adverts{network, main.dispatcher, LoopbackSettings(server.Port()), backend};
    AnsweringStorePrompt prompt;
    HeldAdvertDisplay display;
};

TEST_F(NetStoreAndAdvertTest, TheStoreListsItsProductsWithTheirPriceLabels) {
    std::optional<std::vector<StoreProduct>> products;
    store.GetProducts([&](const std::vector<StoreProduct>& listed) { products = listed; }, {});
    ASSERT_TRUE(main.RunUntil([&] { return products.has_value(); }));
    // ASSERT guards front() and back(), which are undefined on an empty list.
    ASSERT_EQ(products->size(), 8u);
    EXPECT_EQ(products->front().productId, "coins_5000");
    EXPECT_EQ(products->front().kind, StoreProductKind::Coins);
    EXPECT_EQ(products->front().amount, 5000);
    EXPECT_EQ(products->front().priceLabel, "$0.99");
    EXPECT_EQ(products->back().kind, StoreProductKind::RemoveAds);
}

TEST_F(NetStoreAndAdvertTest, AConfirmedPurchaseIsCreditedOnceAndACancelledOneYieldsNothing) {
    const std::string me = SignInGuest("store-device-1");
    const StorePurchaseResult bought = Buy("coins_5000", me);
    ASSERT_TRUE(bought.receipt.has_value()) << bought.error;
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].title, "5 000 coins");
    EXPECT_EQ(bought.receipt->playerId, me);
    EXPECT_EQ(bought.receipt->productId, "coins_5000");

    // The 2000 starting coins and 5000 bought make 7000. The same receipt sent again must be
    // answered as repeated and leave 7000, not 12000.
    const Outcome credited = Purchase(*bought.receipt);
    ASSERT_EQ(credited.ErrorName(), "");
    EXPECT_EQ(credited.reply->amount, 5000);
    EXPECT_EQ(credited.reply->productId, "coins_5000");
    EXPECT_EQ(credited.reply->values.at("Coins"), "7000");
    const Outcome repeated = Purchase(*bought.receipt);
    ASSERT_EQ(repeated.ErrorName(), "");
    EXPECT_TRUE(repeated.reply->repeated);
    EXPECT_EQ(repeated.reply->values.at("Coins"), "7000");

    // From here on the prompt says no. A cancelled purchase is marked as such and has no receipt,
    // while an unknown product gives an error that names it.
    prompt.confirm = false;
    const StorePurchaseResult cancelled = Buy("coins_5000", me);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.receipt.has_value());
    EXPECT_NE(Buy("coins_free", me).error.find("no product coins_free"), std::string::npos);
}

TEST_F(NetStoreAndAdvertTest, APurchaseIsMadeOnlyForThePlayerTheBackendSignedIn) {
    // Nobody is signed in yet, so this refusal is about the missing login. After SignInGuest the
    // same id is refused for another reason: it is not the player signed in.
    const StorePurchaseResult signedOut = Buy("coins_5000", "0123456789ABCDEF");
    EXPECT_FALSE(signedOut.receipt.has_value());
    EXPECT_NE(signedOut.error.find("NotSignedIn"), std::string::npos) << signedOut.error;

    SignInGuest("store-device-3");
    const StorePurchaseResult forOther = Buy("coins_5000", "0123456789ABCDEF");
    EXPECT_FALSE(forOther.receipt.has_value());
    EXPECT_NE(forOther.error.find("InvalidToken"), std::string::npos)
        << "the token names the player it was issued to: " << forOther.error;

    std::optional<RewardedVideoResult> video;
    // The adverts must refuse the foreign id as the store does, and before the display is asked
    // for anything.
    adverts.ShowRewardedVideo("0123456789ABCDEF", [&](const RewardedVideoResult& answer) { video = answer; });
    ASSERT_TRUE(main.RunUntil([&] { return video.has_value(); }));
    EXPECT_FALSE(video->completion.has_value());
    EXPECT_NE(video->error.find("InvalidToken"), std::string::npos) << video->error;
    EXPECT_FALSE(display.endVideo) << "no video is played for another player";
}

TEST_F(NetStoreAndAdvertTest, AReceiptAlteredOnTheWayPaysNothing) {
    const std::string me = SignInGuest("store-device-2");
    // Starts from a genuine receipt and changes its payload alone; the other fields stay as
    // issued.
    StoreReceipt receipt = *Buy("coins_5000", me).receipt;
    // 10 is the length of "coins_5000", which the longer name replaces. If the payload lacked that
    // text, find would return npos and replace would throw std::out_of_range.
    receipt.signedPayload.replace(receipt.signedPayload.find("coins_5000"), 10, "coins_2000000");
    EXPECT_EQ(Purchase(receipt).ErrorName(), "InvalidSignature");
}

TEST_F(NetStoreAndAdvertTest, AVideoWatchedToItsEndPaysOnceAndOneClosedEarlyPaysNothing) {
    const std::string me = SignInGuest("advert-device-1");
    // Closing early is not a failure: there is no completion, but the error stays empty as well.
    const RewardedVideoResult closed = Watch(me, false, 0ms);
    EXPECT_FALSE(closed.completion.has_value());
    EXPECT_EQ(closed.error, "");
    EXPECT_DOUBLE_EQ(display.videoSeconds, 1.0);
    // The display reports the end after 0 ms of a one-second video. The completion is withheld,
    // again without an error.
    const RewardedVideoResult tooSoon = Watch(me, true, 0ms);
    EXPECT_FALSE(tooSoon.completion.has_value()) << "the network's clock decides when the video ended";
    EXPECT_EQ(tooSoon.error, "");

    // Leaves 100 ms beyond the video's one second.
    const RewardedVideoResult watched = Watch(me, true, 1100ms);
    ASSERT_TRUE(watched.completion.has_value()) << watched.error;
    EXPECT_EQ(watched.completion->playerId, me);
    // Kept as a callable so that one completion can be claimed twice. The first claim raises 2000
    // coins to 2250; the second must come back as repeated.
    const auto claim = [&](auto onSuccess, auto onError) {
        backend.ClaimAdReward(*watched.completion, onSuccess, onError);
    };
    const Outcome paid = Wallet(claim);
    ASSERT_EQ(paid.ErrorName(), "");
    EXPECT_EQ(paid.reply->amount, 250);
    EXPECT_EQ(paid.reply->values.at("Coins"), "2250");
    EXPECT_TRUE(Wallet(claim).reply->repeated);
}

TEST_F(NetStoreAndAdvertTest, BannersAndInterstitialsAreDrawnByTheDisplay) {
    // Nothing is pumped here: these calls reach the display before they return, so the results can
    // be checked directly.
    adverts.ShowBanner();
    EXPECT_TRUE(display.bannerShown);
    adverts.HideBanner();
    EXPECT_FALSE(display.bannerShown);
    bool closed = false;
    adverts.ShowInterstitial([&] { closed = true; }, {});
    EXPECT_TRUE(closed);
    EXPECT_DOUBLE_EQ(display.interstitialClosableAfter, NetAdvertService::kInterstitialClosableAfterSeconds);

    // A second service without UseDisplay. It must still answer, with some error text, rather than
    // leave the caller waiting.
    NetAdvertService undisplayed{network, main.dispatcher, LoopbackSettings(server.Port()), backend};
    std::optional<RewardedVideoResult> result;
    undisplayed.ShowRewardedVideo("0123456789ABCDEF",
                                  [&](const RewardedVideoResult& answer) { result = answer; });
    ASSERT_TRUE(main.RunUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->completion.has_value());
    EXPECT_NE(result->error, "");
}

// A server started without the stand-ins: the clients say the service is not offered, not that the
// server cannot be reached.
TEST(NetServiceNotOffered, TheStoreAndTheAdvertsOfAServerWithoutThemSaySo) {
    ScratchFolder folder;
    ServerProcess server{folder.Path(), {"--data-dir", (folder.Path() / "data").string()}};
    MainThread main;
    NetworkThread network{main.dispatcher};
    NetGameBackend backend{network, main.dispatcher, LoopbackSettings(server.Port())};
    NetStoreService store{network, main.dispatcher, LoopbackSettings(server.Port()), backend};
    std::optional<std::string> error;
    // Either callback fills error, so the wait ends both ways. A listing would leave "listed",
    // which fails the search for "/store".
    store.GetProducts([&](const std::vector<StoreProduct>&) { error = "listed"; },
                      [&](const std::string& failure) { error = failure; });
    ASSERT_TRUE(main.RunUntil([&] { return error.has_value(); }));
    EXPECT_TRUE(IsServiceNotOffered(*error)) << *error;
    EXPECT_NE(error->find("/store"), std::string::npos) << *error;
}

}  // namespace
}  // namespace tiravel::net::testing
