/*
 * Plays the fortune wheel, the shop, store purchases and adverts in a window, with doubles for the
 * backend, the store and the advert network. A click leads through the game to a double, and the
 * wallet's reply brings back the whole record, which the checks read from labels and player data.
 * The fixture's own fields act as the server's side and GameManager holds the game's copy, so a
 * test that edits the former must reload the latter. Frames drive the animation, while tests move
 * the wall clock by hand. The last suites save screenshots of the screens.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "core/Ticks.h"
#include "menus/AdManager.h"
#include "menus/FortuneWheelManager.h"
#include "platform/Button.h"
#include "platform/DesktopAdvertDisplay.h"
#include "platform/DesktopNotifications.h"
#include "platform/DesktopStorePrompt.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Toggle.h"
#include "platform/sdl/FrameCache.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "scenes/MenuScene.h"
#include "scenes/ShopScreens.h"
#include "tests/platform/sdl/WheelReading.h"
#include "tests/platform/sdl/WindowFixture.h"
#include "tests/support/InMemoryBackend.h"

namespace tiravel::sdl {
namespace {

using testing::WindowFixture;
using testing::WindowSize;
using tiravel::testing::InMemoryBackend;
using tiravel::testing::InMemoryBackendStore;
using WalletCall = InMemoryBackendStore::WalletCall;

constexpr Ticks kSecond = kTicksPerSecond;

// Sectors are numbered from 0 and their first value is the prize in coins, so sector 5 pays 250
// and sector 7 pays 5000. Answer repeats the spin cost of 300 and the interval of 10 seconds as
// literals, so they must change together.
EconomyCatalogue ShippedCatalogue() {
    EconomyCatalogue catalogue;
    catalogue.chatPackPrices = {1000, 5000, 10000, 50000, 100000, 250000};
    catalogue.emojiPackPrices = {1000, 5000, 10000, 50000, 100000};
    catalogue.paidSpinCost = 300;
    catalogue.freeSpinIntervalSeconds = 10;
    catalogue.wheelSectors = {{100, 100}, {250, 80}, {500, 50}, {100, 100},
                              {1000, 20}, {250, 80}, {2500, 5}, {5000, 1}};
    return catalogue;
}

// The store as its stand-in behaves, without the server: the game's store dialog asks the player, and a
// confirmed purchase yields a receipt (the wallet double takes it as signed).
class DialogStore : public IStoreService {
  public:
    explicit DialogStore(IStorePrompt& prompt) : prompt_(prompt) {}
    void GetProducts(std::function<void(const std::vector<StoreProduct>&)> onSuccess,
                     std::function<void(const std::string&)>) override {
        onSuccess(products);
    }
    // An unknown id throws instead of giving a default, so a mistyped product stops the test
    // rather than buying something empty.
    const StoreProduct& Product(const std::string& productId) const {
        for (const StoreProduct& product : products) {
            if (product.productId == productId) {
                return product;
            }
        }
        throw std::out_of_range(productId);
    }
    void Buy(const std::string& productId, const std::string& playerId,
             std::function<void(const StorePurchaseResult&)> onResult) override {
        // The player's answer can come after Buy has returned, so the ids and the callback are
        // captured by value; this object has to outlive the open dialog.
        prompt_.Confirm(Product(productId), [this, productId, playerId, onResult](bool confirmed) {
            StorePurchaseResult result;
            result.cancelled = !confirmed;
            if (confirmed) {
                // The number follows the receipts given out, not the attempts: after a cancelled
                // purchase the first confirmed one is still "receipt-1".
                const std::string receipt = "receipt-" + std::to_string(productOf.size() + 1);
                // Noted before onResult runs, because the wallet's answer looks the product up by
                // this receipt and throws when it is absent.
                productOf[receipt] = Product(productId);
                result.receipt = StoreReceipt{productId, receipt, playerId, 0, "payload", "signature"};
            }
            onResult(result);
        });
    }
    // The tests find the shop's rows by these ids. Answer acts on the kind: coins go to the
    // balance, the removal of adverts sets a flag, and super dice only report their amount.
    std::vector<StoreProduct> products{
        {"coins_25000", StoreProductKind::Coins, 25000, "25 000 coins", "$3.99"},
        {"supersix_5", StoreProductKind::SuperSix, 5, "5 super dice", "$1.99"},
        {"remove_ads", StoreProductKind::RemoveAds, 0, "No adverts", "$2.99"}};
    // The product each receipt given out was for.
    std::map<std::string, StoreProduct> productOf;

  private:
    IStorePrompt& prompt_;
};

// The advert network as its stand-in behaves, without the server: adverts drawn by the game's display, a
// rewarded video of a few seconds whose completion is handed over only when it played to its end.
class DisplayedAdverts : public IAdvertService {
  public:
    explicit DisplayedAdverts(IAdvertDisplay& display) : display_(display) {}
    void ShowBanner() override { display_.ShowBanner(); }
    void HideBanner() override { display_.HideBanner(); }
    void ShowInterstitial(std::function<void()> onClosed, std::function<void(const std::string&)>) override {
        // The close button appears after these 3 seconds; the tests run 3.2 before they look for
        // it.
        display_.ShowInterstitial(3, std::move(onClosed));
    }
    void ShowRewardedVideo(const std::string& playerId,
                           std::function<void(const RewardedVideoResult&)> onResult) override {
        display_.PlayRewardedVideo(kVideoSeconds, [this, playerId, onResult](bool watchedToEnd) {
            RewardedVideoResult result;
            // A video closed early leaves `completion` empty but still reports a result, so the
            // caller hears of both endings. Only videos watched to the end raise the counter, and
            // the first is "view-1".
            if (watchedToEnd) {
                result.completion =
                    AdCompletion{"view-" + std::to_string(++views), playerId, 0, "payload", "sig"};
            }
            onResult(result);
        });
    }
    static constexpr double kVideoSeconds = 5;
    int views = 0;

  private:
    IAdvertDisplay& display_;
};

// The menu in a window, signed in to a backend whose wallet the test plays: it answers each operation as the
// server would, from the balance and packs it keeps.
class ShopWindowTest : public testing::WindowFixture {
  protected:
    void SetUp() override {
        Open(size.x, size.y);
        // A fatal failure or a skip inside Open ends only Open, so it is checked here before the
        // rest of the set-up relies on the window.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // From here on the wall clock moves only through PassWallTime; running frames leaves it
        // where it is, which keeps the countdown and the next free time exact.
        engine.wallClock().SetFixed(std::chrono::system_clock::now());
        store.catalogue = ShippedCatalogue();
        store.wallet = [this](const WalletCall& call) { return Answer(call); };
        backend.LoginWithCustomId(
            "7A3F1", "shopper", true, [](const LoginResult&) {}, nullptr);
        Frames(2);
        // The backend the window came with is kept, so that TearDown can put it back before the
        // base fixture closes down.
        guest = engine.services().backend;
        engine.services().backend = &backend;
        storeService.emplace(DesktopStorePrompt::Install(engine));
        advertService.emplace(DesktopAdvertDisplay::Install(engine));
        // The engine gets plain pointers to members of this fixture, and these are destroyed
        // before the engine in the base; TearDown clears the pointers first.
        engine.services().store = &*storeService;
        engine.services().adverts = &*advertService;
        // An hour ago is far beyond the 10-second interval, so a free spin is ready unless a test
        // sets lastFree to the present.
        lastFree = Now() - 3600 * kSecond;
        LoadRecord();
    }
    void TearDown() override {
        // Null means that SetUp stopped before the swap; writing it back would then take away the
        // backend the window still has.
        if (guest != nullptr) {
            engine.services().backend = guest;
        }
        engine.services().store = nullptr;
        engine.services().adverts = nullptr;
        WindowFixture::TearDown();
    }

    Ticks Now() { return TicksAt(engine.wallClock().Now()); }
    void PassWallTime(double seconds) {
        engine.wallClock().SetFixed(engine.wallClock().Now() +
                                    std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000)));
    }

    // The game's copy of the record, as the server keeps it now.
    void LoadRecord() {
        // Builds the game's player data anew from the server-side fields. A change to coins,
        // chats, emoji or lastFree does not reach the game until this runs or a wallet reply
        // brings the values.
        UserDataMap data;
        for (const auto& [key, value] : Values()) {
            data[key].value = value;
        }
        GameManager::Instance().myPlayerData = MyPlayerData(data, false);
    }
    std::map<std::string, std::string> Values() const {
        std::map<std::string, std::string> values{{"Coins", std::to_string(coins)},
                                                  {"Chats", chats},
                                                  {"Emoji", emoji},
                                                  {"FortuneWheelLastFreeTime", std::to_string(lastFree)}};
        if (advertsRemoved) {
            values["UserRemovedAds"] = "1";
        }
        return values;
    }

    WalletReply Answer(const WalletCall& call) {
        // Thrown before any field changes, so a refused call leaves coins and packs as they were.
        // The refusal stays set and meets later calls as well.
        if (refusal) {
            throw *refusal;
        }
        WalletReply reply;
        if (call.op == "spinWheel free" || call.op == "spinWheel paid") {
            const bool free = call.op == "spinWheel free";
            if (!free) {
                coins -= 300;
            } else {
                // Only a free spin restarts the interval; a paid one leaves the time of the next
                // free spin alone. With lastFree at the present, that time is 10 seconds ahead.
                lastFree = Now();
            }
            const auto& sector = store.catalogue->wheelSectors.at(static_cast<std::size_t>(drawnSector));
            coins += sector.coins;
            reply.sector = drawnSector;
            reply.amount = sector.coins;
            reply.nextFreeSpinTicks = std::to_string(lastFree + 10 * kSecond);
        } else if (call.op == "purchase") {
            const StoreProduct& product = storeService->productOf.at(call.reference);
            reply.amount = product.amount;
            if (product.kind == StoreProductKind::Coins) {
                coins += product.amount;
            } else if (product.kind == StoreProductKind::RemoveAds) {
                advertsRemoved = true;
            }
        } else if (call.op == "adReward") {
            reply.amount = 250;
            coins += 250;
        } else {
            const bool chat = call.op == "buyPack chat";
            const auto& prices = chat ? store.catalogue->chatPackPrices : store.catalogue->emojiPackPrices;
            // The index picks the price from the list of its kind, and the pack is appended in the
            // record's form: chat pack 0 costs 1000 and adds ;'0'. An index beyond the list
            // throws.
            coins -= prices.at(static_cast<std::size_t>(call.index));
            (chat ? chats : emoji) += ";'" + std::to_string(call.index) + "'";
        }
        // Taken after the changes, so the reply carries the new balance and packs and not the old
        // ones.
        reply.values = Values();
        return reply;
    }

    int CallsOf(const std::string& op) const {
        int count = 0;
        // Refused calls count too, since the store lists a call even when its answer throws; this
        // tells a refusal from a request that was never sent.
        for (const WalletCall& call : store.walletCalls) {
            count += call.op == op ? 1 : 0;
        }
        return count;
    }

    void OpenWheel() {
        Click(MenuPart(MenuScene::kWheelButton));
        Settle();
    }
    FortuneWheelManager& Wheel() {
        return *MenuPart(ShopScreens::kWheel).GetComponent<FortuneWheelManager>();
    }
    std::string TextAt(std::string_view path) {
        // Passing true takes in inactive texts, so the label of a hidden button can be read. A
        // part without a text gives an empty string and not a failure.
        const auto* text = MenuPart(path).GetComponentInChildren<Text>(true);
        return text ? text->text : std::string();
    }
    bool Shown(std::string_view path) { return MenuPart(path).activeInHierarchy(); }
    float WheelAngle() { return MenuPart(ShopScreens::kWheelCircle).transform().rotation; }
    int SectorUnderPointer() { return testing::SectorUnderPointer(MenuPart(ShopScreens::kWheelLabels)); }
    // Runs whole frames and drops the remainder, so tests allow some slack beyond the time they
    // wait for.
    void RunFor(double seconds) { Frames(static_cast<int>(seconds / testing::kFrame)); }
    // FREE offers the video, and the player takes the offer.
    void WatchTheOfferedVideo() {
        Click(MenuPart(MenuScene::kFreeCoinsButton));
        Settle();
        ASSERT_TRUE(Shown(MenuScene::kVideoOffer)) << "FREE offers the video before it plays";
        Click(MenuPart(MenuScene::kVideoOfferWatch));
    }

    InMemoryBackendStore store;
    InMemoryBackend backend{store, engine.dispatcher()};
    IGameBackend* guest = nullptr;
    std::int64_t coins = 2000;
    std::string chats;
    std::string emoji;
    Ticks lastFree = 0;
    int drawnSector = 5;
    std::optional<BackendError> refusal;
    bool advertsRemoved = false;
    std::optional<DialogStore> storeService;
    std::optional<DisplayedAdverts> advertService;
    WindowSize size = testing::kWindowSize;
};

TEST_F(ShopWindowTest, AFreeSpinLandsOnTheSectorTheServerDrewAndTheCoinsChangeByItsPrize) {
    OpenWheel();
    EXPECT_EQ(TextAt(ShopScreens::kWheelTimer), "Ready!");
    EXPECT_EQ(TextAt(ShopScreens::kWheelTimerCaption), "Free spin:") << "not \"Free spin in Ready!\"";
    ASSERT_TRUE(Shown(ShopScreens::kFreeSpin));
    drawnSector = 5;
    Click(MenuPart(ShopScreens::kFreeSpin));
    // After one second the wheel is turning and the server's side has already added 250 to
    // `coins`, while the game still shows 2000. After 4.5 seconds in all the wheel has stopped.
    RunFor(1.0);
    EXPECT_TRUE(Wheel().busy());
    EXPECT_EQ(GameManager::Instance().myPlayerData.GetCoins(), 2000)
        << "the prize shows when the wheel stops";
    EXPECT_FALSE(MenuPart(ShopScreens::kPaidSpin).GetComponent<Button>()->interactable)
        << "no second spin while the wheel turns";
    RunFor(3.5);
    EXPECT_FALSE(Wheel().busy());
    EXPECT_EQ(CallsOf("spinWheel free"), 1);
    // Sector n stops at 45 * (n + 1) degrees: 270 for sector 5, and 360, which is 0 again, for
    // sector 7 in a later test. fmod drops the whole turns.
    EXPECT_NEAR(std::fmod(WheelAngle(), 360.0f), 270.0f, 0.01f) << "sector 5 of 8 stops at 45 * 6 degrees";
    EXPECT_EQ(SectorUnderPointer(), 5);
    EXPECT_EQ(TextAt("FortuneWheel/Panel/Wheel/Labels/Sector5"), "250");
    EXPECT_EQ(TextAt(ShopScreens::kWheelDelta), "+250");
    RunFor(0.6);
    EXPECT_EQ(TextAt(ShopScreens::kWheelCoins), "2250");
    EXPECT_EQ(GameManager::Instance().myPlayerData.GetCoins(), 2250);
    EXPECT_EQ(TextAt(MenuScene::kCoinsLabel), "2 250");
}

// The window's pixels inside `box`.
PixelImage Cropped(const PixelImage& frame, const PixelBox& box) {
    PixelImage part;
    part.width = box.x1 - box.x0;
    part.height = box.y1 - box.y0;
    for (int y = box.y0; y < box.y1; ++y) {
        // x1 and y1 are exclusive, and the box must lie inside the frame because nothing is
        // clipped. A pixel takes 4 bytes, so in a frame 360 wide the pixel (10, 2) starts at byte
        // (2 * 360 + 10) * 4 = 2920.
        const auto row = frame.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * frame.width + box.x0) * 4;
        part.rgba.insert(part.rgba.end(), row, row + static_cast<std::ptrdiff_t>(part.width) * 4);
    }
    return part;
}

// The spinning wheel in the window: every frame shows it at its new angle, as a renderer that never drew it
// draws it whole. (A turned picture that the kept frame did not redraw left the wheel out of the frame.)
TEST_F(ShopWindowTest, EveryFrameOfASpinShowsTheWheelAtItsNewAngle) {
    OpenWheel();
    Click(MenuPart(ShopScreens::kFreeSpin));
    RunFor(1.0);
    ASSERT_TRUE(Wheel().busy());
    const GameObject& circle = MenuPart(ShopScreens::kWheelCircle);
    // The box comes from the wheel's centre and scaled size, turned into window pixels once; the
    // wheel turns about its centre, so one box serves for the frames compared.
    const Vec2 half = circle.transform().sizeDelta * circle.WorldScale() * 0.5f;
    const Vec2 topLeft = window->ToWindow(circle.WorldPosition() - half);
    const Vec2 bottomRight = window->ToWindow(circle.WorldPosition() + half);
    const PixelBox wheelBox{static_cast<int>(topLeft.x), static_cast<int>(topLeft.y),
                            static_cast<int>(bottomRight.x), static_cast<int>(bottomRight.y)};
    PixelImage previous = Cropped(window->CaptureFrame(), wheelBox);
    for (int frame = 0; frame < 6; ++frame) {
        Frames(1);
        const PixelImage whole = window->CaptureFrame();
        const PixelImage shown = Cropped(whole, wheelBox);
        // Made anew for each frame at the captured size, so it holds nothing kept from earlier
        // angles.
        OffscreenRenderer fresh{whole.width, whole.height};
        fresh.Draw(engine);
        // The two limits work together: more than 5% of the pixels must differ from the previous
        // frame, so a frozen wheel fails, and less than 0.2% from the whole drawing, so a missing
        // or misplaced wheel fails too.
        EXPECT_GT(testing::PixelsApart(shown, previous), 0.05)
            << "the wheel turned in sight, frame " << frame;
        EXPECT_LT(testing::PixelsApart(shown, Cropped(fresh.Capture(), wheelBox)), 0.002)
            << "frame " << frame;
        previous = shown;
    }
}

TEST_F(ShopWindowTest, ADoubleClickOnAPaidSpinIsChargedOnceAndTheNextSpinTurnsOnFromWhereTheWheelStopped) {
    // A free spin used just now leaves 10 seconds to wait, so the wheel offers the paid button in
    // place of the free one.
    lastFree = Now();
    LoadRecord();
    OpenWheel();
    ASSERT_TRUE(Shown(ShopScreens::kPaidSpin));
    drawnSector = 2;
    Click(MenuPart(ShopScreens::kPaidSpin));
    // The second click comes before the first spin has ended and must not reach the wallet; the
    // balance below confirms one charge of 300 and one prize of 500.
    Click(MenuPart(ShopScreens::kPaidSpin));
    RunFor(4.5);
    EXPECT_EQ(CallsOf("spinWheel paid"), 1);
    EXPECT_EQ(SectorUnderPointer(), 2);
    EXPECT_EQ(GameManager::Instance().myPlayerData.GetCoins(), 2000 - 300 + 500);
    drawnSector = 7;
    Click(MenuPart(ShopScreens::kPaidSpin));
    RunFor(4.5);
    EXPECT_EQ(CallsOf("spinWheel paid"), 2);
    EXPECT_EQ(SectorUnderPointer(), 7);
    EXPECT_NEAR(std::fmod(WheelAngle(), 360.0f), 0.0f, 0.01f);
}

TEST_F(ShopWindowTest, APaidSpinWithTooFewCoinsOpensTheDialogAndAsksTheServerNothing) {
    // One coin short of the 300 a spin costs, the highest balance that must be turned away.
    coins = 299;
    lastFree = Now();
    LoadRecord();
    OpenWheel();
    Click(MenuPart(ShopScreens::kPaidSpin));
    Settle();
    EXPECT_TRUE(Shown(MenuScene::kNotEnoughCoins));
    // rfind with position 0 can match only at the start, so this tests how the text begins.
    EXPECT_EQ(TextAt(std::string(MenuScene::kNotEnoughCoins) + "/Panel/Text").rfind("A spin costs", 0), 0U)
        << "not the table's text";
    EXPECT_EQ(CallsOf("spinWheel paid"), 0);
}

TEST_F(ShopWindowTest, TheCountdownRunsToTheServersNextFreeTimeAndTheReminderShowsWhenItFallsDue) {
    lastFree = Now();
    LoadRecord();
    OpenWheel();
    Frames(2);
    EXPECT_EQ(TextAt(ShopScreens::kWheelTimer), "00:00:10");
    EXPECT_EQ(TextAt(ShopScreens::kWheelTimerCaption), "Free spin in");
    EXPECT_TRUE(Shown(ShopScreens::kPaidSpin));
    EXPECT_FALSE(Shown(ShopScreens::kFreeSpin));
    // This leaves 6.8 seconds, shown as 00:00:07, so a second that has begun counts in full.
    PassWallTime(3.2);
    Frames(2);
    EXPECT_EQ(TextAt(ShopScreens::kWheelTimer), "00:00:07");
    auto* reminders = engine.Find(DesktopNotifications::kObjectName)->GetComponent<DesktopNotifications>();
    EXPECT_FALSE(reminders->toastShown());
    // The two clocks part here. The wall clock now stands 10.2 seconds on, which ends the
    // countdown; the reminder follows the frames, so RunFor has to carry it past its own 10
    // seconds as well.
    PassWallTime(7.0);
    RunFor(10.2);
    EXPECT_EQ(TextAt(ShopScreens::kWheelTimer), "Ready!");
    EXPECT_TRUE(Shown(ShopScreens::kFreeSpin));
    ASSERT_TRUE(reminders->toastShown()) << "the reminder fell due on the game's clock";
    EXPECT_EQ(reminders->toastTitle(), "Tiravel");
    EXPECT_EQ(reminders->toastMessage(), "Get your FREE fortune spin!");
    ASSERT_TRUE(SaveScreenshot("shop-wheel-reminder-360x640.png"));
}

TEST_F(ShopWindowTest, TheSettingsToggleSwitchesTheReminderOffAndOnAgain) {
    lastFree = Now();
    LoadRecord();
    OpenWheel();
    auto* reminders = engine.Find(DesktopNotifications::kObjectName)->GetComponent<DesktopNotifications>();
    PressKey(SDLK_ESCAPE);
    Settle();
    Click(MenuPart(MenuScene::kSettingsButton));
    Settle();
    Click(MenuPart(MenuScene::kNotificationsToggle));
    // The stored value is inverted: 1 means that notifications are off and 0 that they are on.
    EXPECT_EQ(engine.settings().GetInt(StaticStrings::NotificationsKey, 0), 1);
    RunFor(11);
    EXPECT_FALSE(reminders->toastShown()) << "notifications are off";
    Click(MenuPart(MenuScene::kNotificationsToggle));
    EXPECT_EQ(engine.settings().GetInt(StaticStrings::NotificationsKey, 0), 0);
    // The wall clock stood still during the 11 seconds of frames, so the free spin is still 10
    // seconds away when the reminder is set again: 9 seconds are too few, and 10.5 are enough.
    RunFor(9);
    EXPECT_FALSE(reminders->toastShown()) << "switched on again, the reminder waits for the free spin's time";
    RunFor(1.5);
    EXPECT_TRUE(reminders->toastShown());
}

class ShopRowsTest : public ShopWindowTest {
  protected:
    void OpenShop() {
        Click(MenuPart(MenuScene::kShopButton));
        Settle();
    }
    std::string Row(int i) {
        return std::string(ShopScreens::kChatsList) + "/Content/Chat" + std::to_string(i);
    }
    std::string EmojiRow(int i) {
        return std::string(ShopScreens::kEmojiList) + "/Content/Emoji" + std::to_string(i);
    }
    Button& BuyOf(const std::string& row) { return *MenuPart(row + "/Buy").GetComponent<Button>(); }
};

TEST_F(ShopRowsTest, EachChatRowShowsItsPackPriceAndWhetherItIsOwned) {
    chats = ";'3'";
    LoadRecord();
    OpenShop();
    EXPECT_TRUE(Shown(ShopScreens::kChatsList));
    EXPECT_EQ(TextAt(Row(0) + "/Name"), "Motivate");
    EXPECT_EQ(TextAt(Row(0) + "/Price"), "1 000");
    EXPECT_EQ(TextAt(Row(5) + "/Price"), "250 000");
    EXPECT_EQ(TextAt(Row(0) + "/Bubble2"), "I know you have it in you!");
    EXPECT_EQ(TextAt(Row(0) + "/Buy"), "BUY");
    EXPECT_TRUE(BuyOf(Row(0)).interactable);
    EXPECT_EQ(TextAt(Row(3) + "/Name"), "Gags");
    // The Buy button of an owned row is hidden but keeps a text, which TextAt can still read; what
    // the player sees is the separate Owned part.
    EXPECT_EQ(TextAt(Row(3) + "/Buy"), "Owned");
    EXPECT_FALSE(BuyOf(Row(3)).interactable);
    EXPECT_FALSE(Shown(Row(3) + "/Buy"));
    EXPECT_TRUE(Shown(Row(3) + "/Owned"));
    EXPECT_EQ(TextAt(ShopScreens::kShopCoins), "2 000");
}

TEST_F(ShopRowsTest, BuyingAChatPackChargesItsOwnPriceOnceAndShowsItOwned) {
    // Exactly the price of pack 0: a balance equal to the price has to be enough, and it ends at
    // 0.
    coins = 1000;
    LoadRecord();
    OpenShop();
    Click(MenuPart(Row(0) + "/Buy"));
    Settle();
    ASSERT_TRUE(Shown(ShopScreens::kBuyConfirmation)) << "the coins are spent only once the player says yes";
    EXPECT_EQ(TextAt(ShopScreens::kBuyQuestion), "Buy Motivate for 1 000 coins?");
    EXPECT_EQ(CallsOf("buyPack chat"), 0);
    Click(MenuPart(ShopScreens::kBuyCancel));
    Settle();
    EXPECT_EQ(CallsOf("buyPack chat"), 0) << "a purchase cancelled costs nothing";
    Click(MenuPart(Row(0) + "/Buy"));
    Settle();
    Click(MenuPart(ShopScreens::kBuyConfirm));
    Frames(4);
    ASSERT_EQ(CallsOf("buyPack chat"), 1);
    EXPECT_EQ(store.walletCalls.back().index, 0);
    EXPECT_EQ(TextAt(Row(0) + "/Buy"), "Owned");
    EXPECT_FALSE(BuyOf(Row(0)).interactable);
    EXPECT_EQ(GameManager::Instance().myPlayerData.GetChats(), ";'0'");
    Frames(6);
    EXPECT_EQ(TextAt(ShopScreens::kShopCoins), "0");
    // The row's button is no longer interactable, so this click must leave the count of calls at
    // 1.
    Click(MenuPart(Row(0) + "/Buy"));
    EXPECT_EQ(CallsOf("buyPack chat"), 1) << "an owned pack is not bought again";
}

TEST_F(ShopRowsTest, APackBeyondTheCoinsOpensTheDialogAndARefusedPurchaseIsShownAsNotBought) {
    coins = 999;
    LoadRecord();
    OpenShop();
    Click(MenuPart(Row(0) + "/Buy"));
    Settle();
    EXPECT_TRUE(Shown(MenuScene::kNotEnoughCoins));
    EXPECT_EQ(TextAt(std::string(MenuScene::kNotEnoughCoins) + "/Panel/Text"),
              "This pack costs more coins than you have. Spin the wheel or watch a video for free coins.");
    EXPECT_EQ(CallsOf("buyPack chat"), 0);
    PressKey(SDLK_ESCAPE);
    Settle();

    coins = 5000;
    LoadRecord();
    // Emoji pack 1 costs 5000 and so does the balance come to 5000, so the game's own check lets
    // the purchase through and the server's refusal is what stops it. The call is counted, while
    // the coins and the row stay as they were.
    refusal = BackendError{"the server is busy", "Internal", 1000, ""};
    Click(MenuPart(ShopScreens::kEmojiTab));
    Click(MenuPart(EmojiRow(1) + "/Buy"));
    Settle();
    Click(MenuPart(ShopScreens::kBuyConfirm));
    Frames(4);
    EXPECT_EQ(CallsOf("buyPack emoji"), 1);
    EXPECT_EQ(TextAt(EmojiRow(1) + "/Buy"), "BUY") << "a refused purchase is not shown as owned";
    EXPECT_TRUE(BuyOf(EmojiRow(1)).interactable);
    EXPECT_NE(TextAt(ShopScreens::kShopMessage).find("the server is busy"), std::string::npos);
    EXPECT_EQ(GameManager::Instance().myPlayerData.GetCoins(), 5000);
}

TEST_F(ShopRowsTest, TheEmojiRowOfShopIndexZeroShowsThePicturesOfPackOne) {
    OpenShop();
    Click(MenuPart(ShopScreens::kEmojiTab));
    GameObject& pictures = MenuPart(EmojiRow(0) + "/Pictures");
    // Shop index 0 stands for pack 1. With twelve pictures to the pack, its first is number 12 and
    // its last 12 + 11 = 23.
    ASSERT_EQ(pictures.childCount(), 12u);
    EXPECT_EQ(pictures.GetChild(0).GetComponent<Image>()->sprite.name, "emoji_12");
    EXPECT_EQ(pictures.GetChild(11).GetComponent<Image>()->sprite.name, "emoji_23");
}

// Store purchases and adverts, through the game's own dialogs of the store's and the network's stand-ins.
class StoreAndAdvertTest : public ShopWindowTest {
  protected:
    GameObject& Survivor(const char* object, std::string_view path) {
        // The dialogs of the store and the adverts hang under root objects of their own, so they
        // are looked up by object name through the engine and not with MenuPart.
        GameObject* root = engine.Find(object);
        GameObject* part = root ? root->Find(path) : nullptr;
        EXPECT_NE(part, nullptr) << path;
        return *part;
    }
    bool SurvivorShown(const char* object, std::string_view path) {
        return Survivor(object, path).activeInHierarchy();
    }
    void OpenCoinsTab() {
        Click(MenuPart(MenuScene::kShopButton));
        Settle();
        Click(MenuPart(ShopScreens::kCoinsTab));
        Frames(2);
    }
    std::string Product(const std::string& id) {
        return std::string(ShopScreens::kCoinsList) + "/Content/" + id;
    }
    // Restarts the menu, as a new start of the program on this account would show it.
    void RestartMenu() {
        // The settings are cleared so that nothing remembered on the device can stand in for the
        // account; the player data is then rebuilt from the record before the menu loads.
        engine.settings().DeleteAll();
        LoadRecord();
        engine.scenes().LoadScene(MenuScene::kName);
        Frames(4);
    }
};

TEST_F(StoreAndAdvertTest, AConfirmedStorePurchaseCreditsTheCoinsOnceAndACancelledOneNothing) {
    OpenCoinsTab();
    ASSERT_TRUE(Shown(Product("coins_25000")));
    EXPECT_EQ(TextAt(Product("coins_25000") + "/Price"), "$3.99");
    Click(MenuPart(Product("coins_25000") + "/Buy"));
    ASSERT_TRUE(SurvivorShown(DesktopStorePrompt::kObjectName, DesktopStorePrompt::kDialog));
    EXPECT_EQ(
        Survivor(DesktopStorePrompt::kObjectName, DesktopStorePrompt::kProduct).GetComponent<Text>()->text,
        "25 000 coins");
    Click(Survivor(DesktopStorePrompt::kObjectName, DesktopStorePrompt::kCancel));
    Frames(3);
    EXPECT_EQ(CallsOf("purchase"), 0) << "a cancelled purchase reaches no wallet";
    EXPECT_EQ(GameManager::Instance().myPlayerData.GetCoins(), 2000);

    // The same offer again, after the cancelled attempt: 2000 + 25000 = 27000 shows that the coins
    // were credited once.
    Click(MenuPart(Product("coins_25000") + "/Buy"));
    Click(Survivor(DesktopStorePrompt::kObjectName, DesktopStorePrompt::kConfirm));
    Frames(3);
    EXPECT_EQ(CallsOf("purchase"), 1);
    EXPECT_EQ(store.walletCalls.back().reference, "receipt-1");
    EXPECT_EQ(GameManager::Instance().myPlayerData.GetCoins(), 27000);
    Settle();
    EXPECT_FALSE(Shown(ShopScreens::kShop)) << "a coin purchase closes the buy window";
}

TEST_F(StoreAndAdvertTest, ARewardedVideoWatchedToItsEndPaysAndOneClosedEarlyDoesNot) {
    Click(MenuPart(MenuScene::kFreeCoinsButton));
    Settle();
    EXPECT_EQ(TextAt(MenuScene::kVideoOfferText), "1 Video = 250 Coins");
    EXPECT_FALSE(SurvivorShown(DesktopAdvertDisplay::kObjectName, DesktopAdvertDisplay::kVideo))
        << "nothing plays before the player says so";
    Click(MenuPart(MenuScene::kVideoOfferWatch));
    ASSERT_TRUE(SurvivorShown(DesktopAdvertDisplay::kObjectName, DesktopAdvertDisplay::kVideo));
    // Two of the video's 5 seconds have played when it is closed, so no completion is handed over
    // and the wallet is not asked.
    RunFor(2);
    Click(Survivor(DesktopAdvertDisplay::kObjectName, DesktopAdvertDisplay::kVideoClose));
    Frames(3);
    EXPECT_FALSE(SurvivorShown(DesktopAdvertDisplay::kObjectName, DesktopAdvertDisplay::kVideo));
    EXPECT_EQ(CallsOf("adReward"), 0) << "a video closed early earns nothing";

    WatchTheOfferedVideo();
    RunFor(DisplayedAdverts::kVideoSeconds + 0.3);
    Frames(3);
    EXPECT_FALSE(SurvivorShown(DesktopAdvertDisplay::kObjectName, DesktopAdvertDisplay::kVideo));
    EXPECT_EQ(CallsOf("adReward"), 1);
    EXPECT_EQ(GameManager::Instance().myPlayerData.GetCoins(), 2250);
    EXPECT_EQ(TextAt(MenuScene::kCoinsLabel), "2 250");
}

TEST_F(StoreAndAdvertTest, RemovingAdvertsHidesTheBannerForGoodAcrossRestarts) {
    // SetUp puts the advert service in place after the window has opened, so the menu is loaded
    // once more for its banner to show.
    RestartMenu();
    EXPECT_TRUE(SurvivorShown(DesktopAdvertDisplay::kObjectName, DesktopAdvertDisplay::kBanner))
        << "the menu shows its banner while the account has adverts";
    OpenCoinsTab();
    ASSERT_TRUE(Shown(Product("remove_ads")));
    Click(MenuPart(Product("remove_ads") + "/Buy"));
    Click(Survivor(DesktopStorePrompt::kObjectName, DesktopStorePrompt::kConfirm));
    Frames(3);
    EXPECT_FALSE(Shown(Product("remove_ads"))) << "the offer goes once it is bought";
    PressKey(SDLK_ESCAPE);
    Settle();
    EXPECT_FALSE(SurvivorShown(DesktopAdvertDisplay::kObjectName, DesktopAdvertDisplay::kBanner));
    // This empties the settings again, so it is UserRemovedAds in the record, set when Answer
    // handled the purchase, that has to keep the banner away.
    RestartMenu();
    EXPECT_FALSE(SurvivorShown(DesktopAdvertDisplay::kObjectName, DesktopAdvertDisplay::kBanner))
        << "the account keeps the removal, whatever the device's settings";
}

TEST_F(StoreAndAdvertTest, AnInterstitialCanBeClosedOnlyAfterItsWait) {
    AdManager::Of(engine)->ShowInterstitial();
    Frames(2);
    ASSERT_TRUE(SurvivorShown(DesktopAdvertDisplay::kObjectName, DesktopAdvertDisplay::kInterstitial));
    EXPECT_FALSE(SurvivorShown(DesktopAdvertDisplay::kObjectName, DesktopAdvertDisplay::kInterstitialClose));
    RunFor(3.2);
    ASSERT_TRUE(SurvivorShown(DesktopAdvertDisplay::kObjectName, DesktopAdvertDisplay::kInterstitialClose));
    Click(Survivor(DesktopAdvertDisplay::kObjectName, DesktopAdvertDisplay::kInterstitialClose));
    EXPECT_FALSE(SurvivorShown(DesktopAdvertDisplay::kObjectName, DesktopAdvertDisplay::kInterstitial));
}

// Offline, the wheel shows its configured sectors and says that spins are the server's.
TEST_F(WindowFixture, OfflineTheWheelShowsItsSectorsAndSaysSpinsNeedTheServer) {
    // This test takes the plain window fixture, so the wallet, store and advert doubles are not
    // installed and the click on the paid spin must leave the balance alone.
    Click(MenuPart(MenuScene::kWheelButton));
    Settle();
    EXPECT_EQ(MenuPart(ShopScreens::kWheelLabels).childCount(), 8u);
    Click(MenuPart(ShopScreens::kPaidSpin));
    Frames(3);
    const auto* message = MenuPart(ShopScreens::kWheelMessage).GetComponent<Text>();
    EXPECT_EQ(message->text, "The wheel turns on the game's server: sign in to spin.");
    EXPECT_EQ(GameManager::Instance().myPlayerData.GetCoins(), 2000);
}

// The wheel and the shop at the two phone sizes: shop-<screen>-<width>x<height>.png.
class ShopScreenshots : public ShopWindowTest, public ::testing::WithParamInterface<WindowSize> {
  protected:
    void SetUp() override {
        // Set before the base runs, because the base opens the window at this size.
        size = GetParam();
        ShopWindowTest::SetUp();
    }
    void Save(const std::string& screen) { ASSERT_TRUE(SaveSizedScreenshot(prefix + screen)) << screen; }
    void VisitEveryTab();

    std::string prefix = "shop-";
    std::string coinsTitle = "25 000 coins";
};

// The same for a player who chose French: shop-fr-<screen>-<width>x<height>.png.
class FrenchShopScreenshots : public ShopScreenshots {
  protected:
    void SetUp() override {
        prefix = "shop-fr-";
        coinsTitle = "25 000 pièces";  // the store's English name gives way to the language's own
        // Chosen before the base opens the window, so that the menu is built in French from the
        // start; 1 is the value that selects it.
        engine.settings().SetInt(SettingsKeys::Language, 1);
        ShopScreenshots::SetUp();
    }
};

TEST_P(ShopScreenshots, TheWheelAndEveryShopTab) {
    VisitEveryTab();
}

TEST_P(FrenchShopScreenshots, TheWheelAndEveryShopTabInFrench) {
    VisitEveryTab();
}

void ShopScreenshots::VisitEveryTab() {
    // The free spin's reminder would drop over the later screens: it has a screenshot of its own.
    engine.settings().SetInt(StaticStrings::NotificationsKey, 1);
    // One owned pack in each list puts owned and buyable rows side by side. Chat pack 0 has to
    // stay unowned, since its Buy button is clicked further down.
    chats = ";'1'";
    emoji = ";'0'";
    LoadRecord();
    OpenWheel();
    Save("wheel");
    Click(MenuPart(ShopScreens::kFreeSpin));
    // At 1.2 seconds the wheel is still turning; 3.6 more make 4.8, past the 4.5 seconds after
    // which the spin tests find it stopped.
    RunFor(1.2);
    Save("wheel-spinning");
    RunFor(3.6);
    Save("wheel-prize");
    PressKey(SDLK_ESCAPE);
    Settle();
    Click(MenuPart(MenuScene::kShopButton));
    Settle();
    Save("chats");
    Click(MenuPart(std::string(ShopScreens::kChatsList) + "/Content/Chat0/Buy"));
    Settle();
    Save("buy-confirmation");
    Click(MenuPart(ShopScreens::kBuyCancel));
    Settle();
    Click(MenuPart(ShopScreens::kEmojiTab));
    Frames(2);
    Save("emoji");
    Click(MenuPart(ShopScreens::kCoinsTab));
    Frames(2);
    Save("coins");
    EXPECT_EQ(TextAt(std::string(ShopScreens::kCoinsList) + "/Content/coins_25000/Title"), coinsTitle);
    Click(MenuPart(std::string(ShopScreens::kCoinsList) + "/Content/coins_25000/Buy"));
    Frames(2);
    Save("store-dialog");
    Click(*engine.Find(DesktopStorePrompt::kObjectName)->Find(DesktopStorePrompt::kCancel));
    PressKey(SDLK_ESCAPE);
    Settle();
    AdManager::Of(engine)->ShowInterstitial();
    Frames(2);
    Save("interstitial");
    RunFor(3.2);
    Save("interstitial-closable");
    Click(*engine.Find(DesktopAdvertDisplay::kObjectName)->Find(DesktopAdvertDisplay::kInterstitialClose));
    Click(MenuPart(MenuScene::kFreeCoinsButton));
    Settle();
    Save("video-offer");
    Click(MenuPart(MenuScene::kVideoOfferWatch));
    RunFor(2);
    Save("rewarded-video");
    // With the 2 seconds before, 5.5 have passed, so the 5-second video has ended before the menu
    // is loaded again.
    RunFor(3.5);
    engine.settings().DeleteAll();
    engine.scenes().LoadScene(MenuScene::kName);
    Frames(4);
    Save("menu-with-banner");
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, ShopScreenshots, ::testing::ValuesIn(testing::kPhoneSizes),
                         testing::SizeTestName);
// A parameterised suite runs only where it is instantiated, and a derived fixture does not take
// over the instantiation of its base, so the French suite needs one of its own.
INSTANTIATE_TEST_SUITE_P(PhoneSizes, FrenchShopScreenshots, ::testing::ValuesIn(testing::kPhoneSizes),
                         testing::SizeTestName);

}  // namespace
}  // namespace tiravel::sdl
