// The wheel, the shop, the store and the adverts in a real window, played through the window's input,
// against a tiravel-server process: every coin below is the server wallet's, every receipt the server's
// store stand-in signed and every completion its advert stand-in signed.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "app/OnlineServices.h"
#include "core/GameManager.h"
#include "core/StaticGameVariablesController.h"
#include "core/StaticStrings.h"
#include "match/GameGUIController.h"
#include "menus/FortuneWheelManager.h"
#include "menus/PriceText.h"
#include "online/BackendManager.h"
#include "platform/Button.h"
#include "platform/DesktopAdvertDisplay.h"
#include "platform/DesktopStorePrompt.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/ScrollList.h"
#include "platform/sdl/SdlPictureDecoder.h"
#include "scenes/LoginSplash.h"
#include "scenes/MenuScene.h"
#include "scenes/ShopScreens.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/platform/sdl/WheelReading.h"
#include "tests/platform/sdl/WindowFixture.h"

namespace tiravel::sdl {
namespace {

using namespace std::chrono_literals;
using testing::WindowSize;

// The test's economy: the shipped catalogue, but a new guest starts with enough coins to buy two packs and
// still stake a match, the free spin comes round after a second, and the wheel's draw can only land on
// one sector (its prize, 2500, is on no other), so where the wheel stops shows whose draw it was.
constexpr int kStartCoins = 5000;
constexpr int kDrawnSector = 6;
constexpr int kDrawnPrize = 2500;
// Passed to the server as the video's length. The video test closes its first view after 1 s,
// short of these 3, and gives the second up to 15 s, so changing this number means checking both
// waits.
constexpr int kVideoSeconds = 3;

// Starts from the shipped file and changes only the guest's coins, the free spin interval and the
// sector weights, so prices and prizes stay the shipped ones. A shipped file that cannot be read
// makes the parse throw.
std::filesystem::path WriteTestCatalogue(const std::filesystem::path& folder) {
    std::ifstream shipped(TIRAVEL_SHIPPED_CATALOGUE);
    nlohmann::json catalogue = nlohmann::json::parse(shipped);
    catalogue["initialCoins"]["guest"] = kStartCoins;
    catalogue["wheel"]["freeSpinIntervalSeconds"] = 1;
    nlohmann::json& sectors = catalogue["wheel"]["sectors"];
    for (std::size_t k = 0; k < sectors.size(); ++k) {
        // With one weight of 1 and the rest 0, the total is 1 and index 6 takes all of it.
        sectors[k]["weight"] = k == kDrawnSector ? 1 : 0;
    }
    const auto file = folder / "catalogue.json";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // its path goes onto the server's command line.
    std::ofstream(file) << catalogue.dump(2);
    return file;
}

// The game's own store client with a cheating player between it and the game's purchase path: a receipt
// rewritten to name a dearer product (its signature left as the store made it), or the last receipt handed
// over unaltered given again in place of a new one.
class TamperedStore : public IStoreService {
  public:
    // Read when the store answers, not when Buy is called, so a test sets it before the purchase
    // and leaves it until the result has come.
    enum class Tamper { None, RewriteProduct, ReplayLast };

    // Keeps a reference and owns nothing: the wrapped store must outlive this object.
    explicit TamperedStore(IStoreService& store) : store_(store) {}

    // The product list passes through untouched, so the tab shows the wrapped store's own rows and
    // prices.
    void GetProducts(std::function<void(const std::vector<StoreProduct>&)> onSuccess,
                     std::function<void(const std::string&)> onError) override {
        store_.GetProducts(std::move(onSuccess), std::move(onError));
    }
    // The purchase itself is genuine; only the receipt on its way back is changed. The result is
    // taken by value so that it can be altered before it is handed on. The callback holds `this`,
    // so the wrapper must live until the store has answered.
    void Buy(const std::string& productId, const std::string& playerId,
             std::function<void(const StorePurchaseResult&)> onResult) override {
        store_.Buy(productId, playerId, [this, onResult](StorePurchaseResult result) {
            // A result without a receipt is passed on as it came.
            if (result.receipt) {
                Apply(*result.receipt);
            }
            onResult(result);
        });
    }

    Tamper tamper = Tamper::None;
    static constexpr const char* kDearerProduct = "coins_2000000";

  private:
    void Apply(StoreReceipt& receipt) {
        switch (tamper) {
            case Tamper::None:
                // Only a receipt handed over in this mode is remembered, so a rewritten one can
                // never become the one replayed.
                lastUnaltered_ = receipt;
                break;
            case Tamper::RewriteProduct: {
                // The name is changed both in the signed payload and in the receipt's plain field,
                // so the two agree with each other and only the signature no longer fits the text
                // it was made for.
                nlohmann::json payload = nlohmann::json::parse(receipt.signedPayload);
                payload["productId"] = kDearerProduct;
                receipt.signedPayload = payload.dump();
                receipt.productId = kDearerProduct;
                break;
            }
            case Tamper::ReplayLast:
                // The whole new receipt is replaced, signature included, so what arrives is
                // correctly signed but already used. An honest purchase must have come first: with
                // nothing remembered, value() throws.
                receipt = lastUnaltered_.value();
                break;
        }
    }

    IStoreService& store_;
    std::optional<StoreReceipt> lastUnaltered_;
};

// The game in its window, signed in as a new guest of a tiravel-server process that serves the store and
// advert stand-ins, its frames paced by real time as a player's are (the advert stand-in times its videos
// on the server's clock).
class ShopOnServer : public testing::GameWindowTest<::testing::Test> {
  protected:
    ShopOnServer() : GameWindowTest(11) {}

    // The server comes first because StartGame builds the address from its port. Without a display
    // neither is started.
    void SetUp() override {
        if (!HasDisplay()) {
            return;
        }
        server.emplace(folder.Path(), ServerOptions());
        // Port 0 means there is no server to connect to, so the set-up ends here.
        ASSERT_NE(server->Port(), 0);
        StartGame();
    }
    // Ends only the game. The server and its folder last until the fixture itself is destroyed.
    void TearDown() override { StopGame(); }

    // Called from SetUp and not from the constructor, so a derived fixture's override takes
    // effect. Building the list also writes the test catalogue into the folder.
    virtual std::vector<std::string> ServerOptions() {
        return {"--store-stand-in",   "--ads-stand-in",
                "--data-dir",         folder.Path().string(),
                "--ad-video-seconds", std::to_string(kVideoSeconds),
                "--catalogue",        WriteTestCatalogue(folder.Path()).string()};
    }

    // The program's start as RunWindowApp makes it, and the player's "Play as guest".
    void StartGame() {
        // The game manager and the account id are static and outlive a game, so both are cleared
        // before each start. The wait below takes a non-empty BackendId as proof of this sign-in,
        // which an id left from an earlier game would fake.
        GameManager::ResetInstanceForTests();
        BackendManager::BackendId.clear();
        online.emplace(engine,
                       *net::ParseServerAddress("ws://127.0.0.1:" + std::to_string(server->Port())).address,
                       secrets, pictures);
        OpenWindow("Tiravel (shop test)", size);
        // An ASSERT that fails inside OpenWindow returns only from OpenWindow, so the failure has
        // to be asked for here before the window is used.
        if (HasFatalFailure()) {
            return;
        }
        online->UseStandInViews(&DesktopStorePrompt::Install(engine), &DesktopAdvertDisplay::Install(engine));
        Click(*engine.Find(LoginSplash::kCanvas)->Find(LoginSplash::kGuestButton));
        // Both are needed: the menu scene is up, and the server has given the account id that
        // ServerRecord asks with.
        ASSERT_TRUE(RunPaced([&] { return InMenu() && !BackendManager::BackendId.empty(); }, 20s))
            << "the guest reached the menu";
        Settle();
    }
    // The program's end.
    void StopGame() {
        // Leaves the server, the credentials and the engine's settings as they are, so StartGame
        // can follow in the same test as a restart on the same device.
        CloseWindow();
        GameManager::ResetInstanceForTests();
        online.reset();
        BackendManager::BackendId.clear();
    }

    void RunFor(std::chrono::milliseconds span) {
        // The condition never holds, so frames run for the whole span; the result is of no
        // interest here.
        RunPaced([] { return false; }, span);
    }
    // Waits out the opening animation of a window.
    void Settle() { RunFor(400ms); }
    // FREE offers the video, and the player takes the offer.
    void WatchTheOfferedVideo() {
        Click(MenuPart(MenuScene::kFreeCoinsButton));
        Settle();
        // A failed ASSERT in a helper ends the helper, not the test that called it; the test goes
        // on to its own next check.
        ASSERT_TRUE(Shown(MenuScene::kVideoOffer)) << "FREE offers the video before it plays";
        Click(MenuPart(MenuScene::kVideoOfferWatch));
    }

    // The player's record as the server keeps it now, read afresh.
    std::map<std::string, std::string> ServerRecord() {
        // Empty means no answer yet. An error reports itself and then stores an empty map, so the
        // wait below ends at once instead of running to its time limit.
        std::optional<UserDataMap> record;
        engine.services().backend->GetUserData(
            BackendManager::BackendId, [&](const UserDataMap& data) { record = data; },
            [&](const BackendError& error) {
                ADD_FAILURE() << error.message;
                record.emplace();
            });
        // EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in functions that
        // return void.
        EXPECT_TRUE(RunPaced([&] { return record.has_value(); }));
        std::map<std::string, std::string> values;
        for (const auto& [key, entry] : record.value_or(UserDataMap{})) {
            values[key] = entry.value;
        }
        return values;
    }
    // Asks the server each time, where GameCoins reads the game's own copy. Tests compare both, so
    // coins added on one side only are noticed. A record without "Coins" makes stoi throw.
    int ServerCoins() { return std::stoi(ServerRecord()["Coins"]); }
    int GameCoins() { return GameManager::Instance().myPlayerData.GetCoins(); }

    bool Shown(std::string_view path) { return CanvasShows(MenuScene::kCanvas, path); }
    std::string TextAt(std::string_view path) {
        const auto* text = MenuPart(path).GetComponentInChildren<Text>(true);
        // A part without a text reads as empty, so a comparison fails with a readable message.
        return text ? text->text : std::string();
    }
    // A part of the dialogs the stand-ins draw over every scene.
    GameObject& StandInPart(const char* object, std::string_view path) {
        GameObject* root = engine.Find(object);
        GameObject* part = root ? root->Find(path) : nullptr;
        EXPECT_NE(part, nullptr) << path;
        return *part;
    }
    // A missing object or part counts as not shown, so this can be polled before the dialog,
    // banner or video exists.
    bool StandInShows(const char* object, std::string_view path) {
        GameObject* root = engine.Find(object);
        GameObject* part = root ? root->Find(path) : nullptr;
        return part != nullptr && part->activeInHierarchy();
    }
    bool StoreDialogShown() {
        return StandInShows(DesktopStorePrompt::kObjectName, DesktopStorePrompt::kDialog);
    }
    bool BannerShown() {
        return StandInShows(DesktopAdvertDisplay::kObjectName, DesktopAdvertDisplay::kBanner);
    }
    bool VideoShown() {
        return StandInShows(DesktopAdvertDisplay::kObjectName, DesktopAdvertDisplay::kVideo);
    }

    void OpenShop() {
        Click(MenuPart(MenuScene::kShopButton));
        Settle();
    }
    void OpenCoinsTab() {
        OpenShop();
        Click(MenuPart(ShopScreens::kCoinsTab));
        // The rows are there only once the store's product list has come, so the tab counts as
        // open when one known row is in sight.
        ASSERT_TRUE(RunPaced([&] { return Shown(Product("coins_5000")); })) << "the store's products";
    }
    // Product("coins_5000") gives the list's path followed by "/Content/coins_5000"; callers add
    // "/Buy" or "/Price" to reach the parts of the row.
    static std::string Product(const std::string& id) {
        return std::string(ShopScreens::kCoinsList) + "/Content/" + id;
    }
    // Buy on a product's row, then the player's answer in the store stand-in's dialog.
    void BuyInStore(const std::string& productId, bool confirm) {
        // The click goes to a place in the window, so a row outside the visible part of the list
        // has to be brought in first.
        ScrollIntoView(MenuPart(ShopScreens::kCoinsList), MenuPart(Product(productId)));
        Click(MenuPart(Product(productId) + "/Buy"));
        ASSERT_TRUE(RunPaced([&] { return StoreDialogShown(); })) << "the store's dialog for " << productId;
        // Returns right after the answer is clicked. The receipt and the credit come later, and
        // the caller waits for them.
        Click(StandInPart(DesktopStorePrompt::kObjectName,
                          confirm ? DesktopStorePrompt::kConfirm : DesktopStorePrompt::kCancel));
    }
    // A hidden label gives an empty string even if it still holds words, so a non-empty result
    // means the player can see the message.
    std::string PurchaseMessage() {
        const std::string path = std::string(ShopScreens::kShop) + "/Panel/PurchaseFailed";
        return Shown(path) ? TextAt(path) : std::string();
    }

    // Scrolls the list with the mouse wheel, the pointer over an item of it in sight (the wheel turns the
    // list under the pointer), until `item` is wholly in sight.
    void ScrollIntoView(GameObject& list, const GameObject& item) {
        // Compares the item's two edges with the list's, from centres and scaled half heights.
        // With a list 400 high centred at 0, an item 100 high fits at 150, where its edge is at
        // 200, but not at 170, where it is at 220.
        const auto inSight = [&](const GameObject& shown) {
            const float half = list.transform().sizeDelta.y * list.WorldScale().y / 2;
            const float itemHalf = shown.transform().sizeDelta.y * shown.WorldScale().y / 2;
            return shown.WorldPosition().y - itemHalf >= list.WorldPosition().y - half &&
                   shown.WorldPosition().y + itemHalf <= list.WorldPosition().y + half;
        };
        GameObject& content = list.GetComponent<ScrollList>()->content();
        // An item already in sight gets no wheel event. The limit of 40 stops a list that does not
        // move from looping for ever; the check after the loop then reports it.
        for (int notch = 0; notch < 40 && !inSight(item); ++notch) {
            // The pointer is placed again for each notch, since the item it was on may have
            // scrolled out of sight.
            for (std::size_t i = 0; i < content.childCount(); ++i) {
                if (inSight(content.GetChild(i))) {
                    MovePointerTo(content.GetChild(i).WorldPosition());
                    break;
                }
            }
            SDL_Event wheel{};
            wheel.type = SDL_MOUSEWHEEL;
            // In SDL a negative y turns the wheel towards the user. The side of the list's middle
            // on which the item lies picks the direction, one notch at a time.
            wheel.wheel.y = item.WorldPosition().y > list.WorldPosition().y ? -1 : 1;
            wheel.wheel.windowID = SDL_GetWindowID(window->window());
            SDL_PushEvent(&wheel);
            // The event is only queued until a frame runs, and the next check needs the positions
            // after the scroll.
            Frames(1);
        }
        ASSERT_TRUE(inSight(item));
    }
    // Turns a layout position into window coordinates, as SDL's mouse events carry them, and runs
    // one frame so that the move has been handled before the next event.
    void MovePointerTo(Vec2 layout) {
        const Vec2 at = window->ToWindow(layout);
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.x = static_cast<int>(at.x);
        motion.motion.y = static_cast<int>(at.y);
        motion.motion.windowID = SDL_GetWindowID(window->window());
        SDL_PushEvent(&motion);
        Frames(1);
    }

    FortuneWheelManager& Wheel() {
        return *MenuPart(ShopScreens::kWheel).GetComponent<FortuneWheelManager>();
    }
    // The namespace must be written out: the member has the same name and would hide the function.
    int SectorUnderPointer() { return testing::SectorUnderPointer(MenuPart(ShopScreens::kWheelLabels)); }

    // Declared before the server, so it is destroyed after it and the data folder outlasts the
    // process that uses it.
    net::testing::ScratchFolder folder;
    std::optional<net::testing::ServerProcess> server;
    // Belongs to the fixture and not to a game, so it survives StopGame and a restarted game can
    // sign in as the same guest.
    MemoryCredentialStore secrets;
    SdlPictureDecoder pictures;
    std::optional<OnlineServices> online;
    // A member and not a local of the test, because the engine's services still point to it when
    // TearDown closes the game.
    std::optional<TamperedStore> tamperedStore;
    WindowSize size = testing::kWindowSize;
};

TEST_F(ShopOnServer, AFreeSpinLandsOnTheSectorTheServerDrewAndTheCoinsChangeByItsPrize) {
    Click(MenuPart(MenuScene::kWheelButton));
    Settle();
    ASSERT_TRUE(RunPaced([&] { return Shown(ShopScreens::kFreeSpin) && Wheel().freeTurnAvailable(); }))
        << "the server's next free time came";
    Click(MenuPart(ShopScreens::kFreeSpin));
    // Waits for the spin to begin before waiting for its end; otherwise "not busy" would already
    // be true before the wheel had moved.
    ASSERT_TRUE(RunPaced([&] { return Wheel().busy(); }));
    ASSERT_TRUE(RunPaced([&] { return !Wheel().busy(); }, 10s)) << "the wheel stopped";
    EXPECT_EQ(SectorUnderPointer(), kDrawnSector);
    EXPECT_EQ(TextAt(ShopScreens::kWheelDelta), "+" + std::to_string(kDrawnPrize));
    // Gives the coin label time to reach the new sum, 5000 + 2500 = 7500.
    RunFor(700ms);
    EXPECT_EQ(TextAt(ShopScreens::kWheelCoins), std::to_string(kStartCoins + kDrawnPrize));
    EXPECT_EQ(GameCoins(), kStartCoins + kDrawnPrize);
    EXPECT_EQ(ServerCoins(), kStartCoins + kDrawnPrize) << "the server paid the prize of the sector it drew";
}

TEST_F(ShopOnServer, AStorePurchaseConfirmedInTheStandInsDialogCreditsItsCoinsOnceAndACancelledOneNothing) {
    OpenCoinsTab();
    EXPECT_EQ(TextAt(Product("coins_5000") + "/Price"), "$0.99");
    BuyInStore("coins_5000", false);
    // A cancelled purchase changes nothing that could be waited for, so a fixed second gives a
    // wrong credit the time to appear.
    RunFor(1s);
    EXPECT_FALSE(StoreDialogShown());
    EXPECT_EQ(GameCoins(), kStartCoins);
    EXPECT_EQ(ServerCoins(), kStartCoins) << "a cancelled purchase reaches no wallet";

    BuyInStore("coins_5000", true);
    // Waits for any change and then checks the amount, so a wrong credit fails with its number
    // instead of as a timeout.
    ASSERT_TRUE(RunPaced([&] { return GameCoins() != kStartCoins; }));
    EXPECT_EQ(GameCoins(), kStartCoins + 5000);
    Settle();
    EXPECT_FALSE(Shown(ShopScreens::kShop)) << "a coin purchase closes the buy window";
    // A second credit for the same receipt would show within this time.
    RunFor(1s);
    EXPECT_EQ(ServerCoins(), kStartCoins + 5000) << "credited once";
    EXPECT_EQ(TextAt(MenuScene::kCoinsLabel), PriceText(kStartCoins + 5000));
}

TEST_F(ShopOnServer, AForgedOrReplayedReceiptFromTheGamesOwnPurchasePathGainsNothingAndThePlayerIsTold) {
    // The wrapper takes its reference to the real store before the services are pointed at the
    // wrapper; the other way round it would wrap itself. Both come before the shop opens.
    TamperedStore& tampered = tamperedStore.emplace(*engine.services().store);
    engine.services().store = &tampered;
    OpenCoinsTab();

    tampered.tamper = TamperedStore::Tamper::RewriteProduct;
    // The player confirms coins_5000, and the receipt that reaches the game names coins_2000000.
    BuyInStore("coins_5000", true);
    ASSERT_TRUE(RunPaced([&] { return !PurchaseMessage().empty(); })) << "the player is told";
    EXPECT_NE(PurchaseMessage().find("nothing was credited"), std::string::npos) << PurchaseMessage();
    EXPECT_EQ(GameCoins(), kStartCoins);
    EXPECT_EQ(ServerCoins(), kStartCoins) << "a receipt altered after signing pays nothing";

    // An honest purchase shows that the refusal did not block the buyer, and leaves the receipt
    // that the replay below needs.
    tampered.tamper = TamperedStore::Tamper::None;
    BuyInStore("coins_5000", true);
    ASSERT_TRUE(RunPaced([&] { return GameCoins() == kStartCoins + 5000; }));
    Settle();

    // The honest purchase closed the buy window, so the shop has to be opened again.
    OpenCoinsTab();
    tampered.tamper = TamperedStore::Tamper::ReplayLast;
    // The store sells a second pack, but the receipt handed on is the first one's, so the coins
    // must stay at 10000.
    BuyInStore("coins_5000", true);
    ASSERT_TRUE(RunPaced([&] { return !PurchaseMessage().empty(); })) << "the player is told";
    EXPECT_NE(PurchaseMessage().find("credited before"), std::string::npos) << PurchaseMessage();
    EXPECT_TRUE(Shown(ShopScreens::kShop)) << "a repeat is no new purchase: the window stays";
    RunFor(500ms);
    EXPECT_EQ(GameCoins(), kStartCoins + 5000);
    EXPECT_EQ(ServerCoins(), kStartCoins + 5000) << "a receipt sent again pays nothing more";
}

TEST_F(ShopOnServer, ARewardedVideoWatchedToItsEndPaysAndOneClosedEarlyDoesNot) {
    WatchTheOfferedVideo();
    ASSERT_TRUE(RunPaced([&] { return VideoShown(); })) << "the advert stand-in started a view";
    // One second of the three, so the view is closed well before its end.
    RunFor(1s);
    Click(StandInPart(DesktopAdvertDisplay::kObjectName, DesktopAdvertDisplay::kVideoClose));
    RunFor(1500ms);
    EXPECT_FALSE(VideoShown());
    EXPECT_EQ(ServerCoins(), kStartCoins) << "a video closed early earns nothing";

    WatchTheOfferedVideo();
    ASSERT_TRUE(RunPaced([&] { return VideoShown(); }));
    // The video's end and the payment may fall in different frames, so both are waited for
    // together.
    ASSERT_TRUE(RunPaced([&] { return !VideoShown() && GameCoins() != kStartCoins; }, 15s))
        << "the video played to its end and was paid";
    EXPECT_EQ(GameCoins(), kStartCoins + 250);
    EXPECT_EQ(ServerCoins(), kStartCoins + 250);
    RunFor(300ms);
    EXPECT_EQ(TextAt(MenuScene::kCoinsLabel), PriceText(kStartCoins + 250));
}

// A server started without its store and advert stand-ins: the shop and FREE say what is off.
class ShopOnServerWithoutStandIns : public ShopOnServer {
  protected:
    std::vector<std::string> ServerOptions() override { return {"--data-dir", folder.Path().string()}; }
};

TEST_F(ShopOnServerWithoutStandIns, TheCoinsTabAndTheFreeVideoSayTheServerOffersNeither) {
    OpenShop();
    Click(MenuPart(ShopScreens::kCoinsTab));
    ASSERT_TRUE(RunPaced([&] { return !PurchaseMessage().empty(); })) << "the coins tab says why it is empty";
    EXPECT_EQ(PurchaseMessage(), "This server runs no store: coins cannot be bought here.");
    Screenshot("shop-without-store");
    // Closes the shop so that the menu's FREE button can be clicked.
    PressKey(SDLK_ESCAPE);
    Settle();

    WatchTheOfferedVideo();
    ASSERT_TRUE(RunPaced([&] { return Shown(MenuScene::kNotice); })) << "FREE says why no video plays";
    EXPECT_EQ(TextAt(MenuScene::kNotice), "This server shows no videos: there are no free coins here.");
    EXPECT_FALSE(VideoShown());
    Screenshot("free-without-videos");
}

TEST_F(ShopOnServer, RemovingAdvertsHidesTheBannerForGoodAcrossARestartThatClearedTheSettings) {
    EXPECT_TRUE(BannerShown()) << "the menu shows its banner while the account has adverts";
    OpenCoinsTab();
    EXPECT_FALSE(BannerShown()) << "a window over the menu reaches where the banner is drawn";
    ASSERT_TRUE(Shown(Product("remove_ads")));
    BuyInStore("remove_ads", true);
    ASSERT_TRUE(RunPaced([&] { return !Shown(Product("remove_ads")); }))
        << "the offer goes once it is bought";
    EXPECT_EQ(ServerRecord()["UserRemovedAds"], "1");
    PressKey(SDLK_ESCAPE);
    Settle();
    EXPECT_FALSE(BannerShown()) << "the menu has no banner any more";

    // Copied because StopGame clears the static id.
    const std::string account = BackendManager::BackendId;
    StopGame();
    // Wiped between the two runs, so the removal seen after the restart cannot come from the
    // device's settings.
    engine.settings().DeleteAll();
    StartGame();
    ASSERT_EQ(BackendManager::BackendId, account) << "the same guest of this device";
    RunFor(500ms);
    EXPECT_FALSE(BannerShown()) << "the account keeps the removal, whatever the device's settings";
    OpenCoinsTab();
    // OpenCoinsTab has already waited for a product row, so the offer is missing from a filled
    // list and not merely from one still loading.
    EXPECT_FALSE(Shown(Product("remove_ads")));
}

// A bought pack as the match's chat window offers it: its phrases or pictures after the free ones,
// and nothing of the packs not bought.
class ChatPacksOnServer : public ShopOnServer {
  protected:
    // Rows count the packs on sale from 0; the free phrases have no number here, so row 0 is the
    // first paid pack.
    static std::string ChatRow(int i) {
        return std::string(ShopScreens::kChatsList) + "/Content/Chat" + std::to_string(i);
    }
    static std::string EmojiRow(int i) {
        return std::string(ShopScreens::kEmojiList) + "/Content/Emoji" + std::to_string(i);
    }
    // Asks for the mark and for the absence of the Buy button, so a row showing both does not
    // pass.
    bool Owned(const std::string& row) { return Shown(row + "/Owned") && !Shown(row + "/Buy"); }

    void StartMatchAgainstTheComputer() {
        Click(MenuPart(MenuScene::kVsComputerButton));
        Settle();
        Click(MenuPart(MenuScene::kOfflineTwo));
        Click(MenuPart(MenuScene::kOfflinePlay));
        // Flow() is null until the match exists, so it is tested before it is used.
        ASSERT_TRUE(RunPaced([&] { return Flow() != nullptr && Flow()->AllPlayersReady; }, 20s))
            << "the match started";
    }
    std::vector<std::string> OfferedPhrases() {
        std::vector<std::string> phrases;
        GameObject& content = *Flow()->ChatWindow->Find("Phrases/Content");
        for (std::size_t i = 0; i < content.childCount(); ++i) {
            // The phrase is read from the first child of each row, in the order shown, so the
            // comparison in the test covers the order too.
            phrases.push_back(content.GetChild(i).GetChild(0).GetComponent<Text>()->text);
        }
        return phrases;
    }
};

TEST_F(ChatPacksOnServer, ABoughtChatAndEmojiPackShowOwnedAndAreOfferedInTheMatchsChatWindowAndOthersAreNot) {
    OpenShop();
    Click(MenuPart(ChatRow(0) + "/Buy"));
    Settle();
    // Buy on a row only opens a question; the confirm button makes the purchase.
    Click(MenuPart(ShopScreens::kBuyConfirm));
    ASSERT_TRUE(RunPaced([&] { return Owned(ChatRow(0)); })) << "Motivate bought";
    Settle();  // the question's window has closed
    Click(MenuPart(ShopScreens::kEmojiTab));
    Frames(2);
    Click(MenuPart(EmojiRow(0) + "/Buy"));
    Settle();
    Click(MenuPart(ShopScreens::kBuyConfirm));
    ASSERT_TRUE(RunPaced([&] { return Owned(EmojiRow(0)); })) << "the first paid emoji pack bought";
    const std::map<std::string, std::string> record = ServerRecord();
    // A bought pack is stored as its number in quotes after a semicolon, so pack 0 alone gives
    // ;'0'.
    EXPECT_EQ(record.at("Chats"), ";'0'");
    EXPECT_EQ(record.at("Emoji"), ";'0'");
    // Both packs cost 1000, which leaves 3000 of the 5000.
    EXPECT_EQ(std::stoi(record.at("Coins")), kStartCoins - 1000 - 1000);

    // Closing and reopening the shop builds the rows again, so what they show next does not rest
    // on the state left by the clicks.
    PressKey(SDLK_ESCAPE);
    Settle();
    OpenShop();
    EXPECT_TRUE(Owned(ChatRow(0))) << "the rebuilt list shows what the record holds";
    EXPECT_FALSE(Owned(ChatRow(1)));
    Click(MenuPart(ShopScreens::kEmojiTab));
    Frames(2);
    EXPECT_TRUE(Owned(EmojiRow(0)));
    EXPECT_FALSE(Owned(EmojiRow(1)));
    PressKey(SDLK_ESCAPE);
    Settle();

    StartMatchAgainstTheComputer();
    GameGUIController& flow = *Flow();
    Click(*flow.ChatButton);
    Frames(3);
    ASSERT_TRUE(flow.ChatWindow->activeSelf());

    std::vector<std::string> expected(StaticStrings::chatMessages.begin(), StaticStrings::chatMessages.end());
    expected.insert(expected.end(), StaticStrings::chatMessagesExtended[0].begin(),
                    StaticStrings::chatMessagesExtended[0].end());
    EXPECT_EQ(OfferedPhrases(), expected) << "the free phrases, then Motivate's, and no other pack's";

    const auto* pictures = StaticGameVariablesController::Find(engine);
    ASSERT_NE(pictures, nullptr);
    GameObject& emojiContent = *flow.ChatWindow->Find("Emoji/Content");
    ASSERT_EQ(emojiContent.childCount(), static_cast<std::size_t>(2 * pictures->emojiPerPack))
        << "the free pack and the bought one";
    // Pictures are stored pack after pack with the free one first. With 10 to a pack, 0 to 9 would
    // be free and 10 the first bought.
    const std::size_t firstBought = static_cast<std::size_t>(pictures->emojiPerPack);
    EXPECT_EQ(emojiContent.GetChild(firstBought).GetComponent<Image>()->sprite.name,
              pictures->emoji[firstBought].name);

    // A bought phrase, sent through the window: it shows in the player's bubble and the window closes.
    GameObject& phrases = *flow.ChatWindow->Find("Phrases");
    // The free phrases fill the first places, so their count plus 1 is the second phrase of the
    // bought pack.
    GameObject& bought = phrases.Find("Content")->GetChild(StaticStrings::chatMessages.size() + 1);
    ScrollIntoView(phrases, bought);
    Click(bought);
    Frames(2);
    EXPECT_FALSE(flow.ChatWindow->activeSelf());
    EXPECT_EQ(flow.ChatButton->GetComponentInChildren<Text>()->text, "CHAT");
    // Index 0 in the bubble lists is the player's own place.
    EXPECT_TRUE(flow.PlayersChatBubblesText[0]->activeInHierarchy());
    EXPECT_EQ(flow.PlayersChatBubblesText[0]->GetComponent<Text>()->text, "You can do it");

    // A bought emoji.
    Click(*flow.ChatButton);
    Frames(3);
    GameObject& emojiGrid = *flow.ChatWindow->Find("Emoji");
    // The second picture of the bought pack, so a window that always sent a pack's first one would
    // be noticed.
    GameObject& boughtEmoji = emojiContent.GetChild(firstBought + 1);
    ScrollIntoView(emojiGrid, boughtEmoji);
    Click(boughtEmoji);
    Frames(2);
    EXPECT_FALSE(flow.ChatWindow->activeSelf());
    EXPECT_TRUE(flow.PlayersChatBubblesImage[0]->activeInHierarchy());
    EXPECT_EQ(flow.PlayersChatBubblesImage[0]->GetComponent<Image>()->sprite.name,
              pictures->emoji[firstBought + 1].name);
}

// The screens the server fills, at the two phone sizes: shop-server-<screen>-<width>x<height>.png.
class ShopOnServerScreenshots : public ShopOnServer, public ::testing::WithParamInterface<WindowSize> {
  protected:
    void SetUp() override {
        // Set before the base set-up, which opens the window at this size.
        size = GetParam();
        ShopOnServer::SetUp();
    }
};

TEST_P(ShopOnServerScreenshots, TheStoresProductsItsDialogAndTheRewardedVideo) {
    OpenCoinsTab();
    Screenshot("shop-server-coins");
    Click(MenuPart(Product("coins_100000") + "/Buy"));
    ASSERT_TRUE(RunPaced([&] { return StoreDialogShown(); }));
    Screenshot("shop-server-store-dialog");
    // Cancelled, so the screenshots that follow show a guest whose coins are unchanged.
    Click(StandInPart(DesktopStorePrompt::kObjectName, DesktopStorePrompt::kCancel));
    PressKey(SDLK_ESCAPE);
    Settle();
    WatchTheOfferedVideo();
    ASSERT_TRUE(RunPaced([&] { return VideoShown(); }));
    // Lets the three-second video run for a while, so the picture shows it part-way through.
    RunFor(1200ms);
    Screenshot("shop-server-rewarded-video");
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, ShopOnServerScreenshots, ::testing::ValuesIn(testing::kPhoneSizes),
                         testing::SizeTestName);

}  // namespace
}  // namespace tiravel::sdl
