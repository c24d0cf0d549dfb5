/*
 * Exercises the menu scene without a window, through a driver that clicks at objects' positions,
 * types text and advances time. A Device bundles one player's engine with recording or in-memory
 * services; several devices can share one backend store and one realtime hub, which is how friends
 * and room hosts take part. The fixture signs the player in, loads the record into GameManager and
 * then opens the menu, in that order. Tests press parts by path and read back widgets,
 * GameManager, the settings or the stored account. Answers from the services arrive while time
 * advances, so requests are followed by an Advance on the device that made them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "menus/InitMenuScript.h"
#include "menus/Language.h"
#include "online/BackendManager.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"
#include "platform/Log.h"
#include "platform/Widgets.h"
#include "platform/services/Application.h"
#include "platform/services/ChatClient.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/PictureDownloader.h"
#include "platform/services/UrlOpener.h"
#include "scenes/GameScene.h"
#include "scenes/MenuScene.h"
#include "scenes/ShopScreens.h"
#include "tests/support/InMemoryBackend.h"
#include "tests/support/InMemoryRealtimeHub.h"

namespace tiravel {
namespace {

using testing::InMemoryBackend;
using testing::InMemoryBackendStore;
using testing::InMemoryRealtimeClient;
using testing::InMemoryRealtimeHub;

// Counts requests to quit instead of ending the test process, and reports the network as reachable
// throughout.
class RecordingApplication : public IApplication {
  public:
    bool IsNetworkReachable() const override { return true; }
    void Quit() override { ++quits; }
    int quits = 0;
};

class RecordingOpener : public IUrlOpener {
  public:
    bool OpenUrl(const std::string& address) override {
        // The address is recorded before the outcome is known, so a page that failed to open can
        // still be checked.
        opened.push_back(address);
        return browser;
    }
    std::vector<std::string> opened;
    bool browser = true;  // false: a desktop with no browser to open anything
};

// Accepts every call and keeps nothing but the private messages, so an empty `sent` proves that no
// challenge went out.
class RecordingChat : public IChatClient {
  public:
    bool Connect(const std::string&, const std::string&, const ChatAuth&) override { return true; }
    void Service() override {}
    void Disconnect() override {}
    bool Subscribe(const std::vector<std::string>&) override { return true; }
    bool SetOnlineStatus(int) override { return true; }
    bool AddFriends(const std::vector<std::string>&) override { return true; }
    bool RemoveFriends(const std::vector<std::string>&) override { return true; }
    bool SendPrivateMessage(const std::string& target, const std::string& message) override {
        sent.emplace_back(target, message);
        return true;
    }
    std::vector<std::pair<std::string, std::string>> sent;
};

// Pictures by address, as the download hands them over: each address asked is remembered and answered with
// the same picture.
class RecordingPictures : public IPictureDownloader {
  public:
    void Download(const std::string& address, std::function<void(const Sprite&)> onLoaded) override {
        asked.push_back(address);
        // The answer comes before Download returns, so the caller has its picture without time
        // advancing.
        onLoaded(picture);
    }
    std::vector<std::string> asked;
    Sprite picture{"downloaded", std::make_shared<PixelImage>()};
};

// A player's device: its engine, its settings file, its connection to the shared backend and rooms.
struct Device {
    Device(InMemoryBackendStore& store, InMemoryRealtimeHub& hub, const std::filesystem::path& settingsFile,
           std::uint64_t seed)
        : engine(EngineOptions{settingsFile, seed}),
          driver(engine),
          backend(store, engine.dispatcher()),
          realtime(hub, engine.dispatcher()) {
        // The engine gets plain pointers to this device's own members, so they must be withdrawn
        // before those members end.
        engine.services().backend = &backend;
        engine.services().realtime = &realtime;
        engine.services().application = &application;
        engine.services().urlOpener = &opener;
    }
    // The scene's objects end while the services they subscribed to still exist.
    ~Device() {
        // Loading a scene that builds nothing makes the engine drop the current one, and the short
        // advance lets the change take place.
        engine.scenes().Register("Empty", [](Engine&) {});
        engine.scenes().LoadScene("Empty");
        driver.Advance(0.02);
        // The engine is declared first and therefore destroyed last, after the services. Clearing
        // the pointers here keeps it from holding any to members that are already gone.
        engine.services() = {};
    }

    // Signs in as the guest of `customId` and takes the record of that account.
    std::string SignIn(const std::string& customId, int coins) {
        // Filled in by the login callback. It stays empty until time has advanced, which is why
        // the first Advance stands before the id is used.
        std::string id;
        backend.LoginWithCustomId(
            "7A3F1", customId, true, [&](const LoginResult& r) { id = r.playerId; }, nullptr);
        driver.Advance(0.05);
        // As the game's sign-in does: the backend display name is the player id.
        backend.UpdateDisplayName(
            id, [] {}, nullptr);
        driver.Advance(0.05);
        // Starts from a new player's record and replaces the coins and the name, so signing in
        // again resets an existing account to these values.
        auto values = MyPlayerData::InitialUserData(false);
        values[std::string(MyPlayerData::CoinsKey)] = std::to_string(coins);
        values[std::string(MyPlayerData::PlayerName)] = customId;
        backend.UpdateUserData(
            values, UserDataVisibility::Public, [] {}, nullptr);
        driver.Advance(0.05);
        realtime.ConnectUsingSettings({id, {{"username", id}, {"Token", "t"}}}, "", "1.4");
        driver.Advance(0.05);
        return id;
    }

    // Must stay the first member: the driver, the backend and the realtime client are constructed
    // from the engine or its dispatcher.
    Engine engine;
    HeadlessDriver driver;
    InMemoryBackend backend;
    InMemoryRealtimeClient realtime;
    RecordingApplication application;
    RecordingOpener opener;
};

// The menu scene headless: the same objects the window draws, pressed through the input path.
class MenuSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GameManager::ResetInstanceForTests();
        // The folder carries the test's name, so tests do not share a settings file. A
        // parameterised name such as "IsCleanedOrRefused/0" contains a slash and makes a nested
        // folder, hence create_directories.
        folder =
            std::filesystem::temp_directory_path() /
            ("tiravel-menu-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left, so the test begins with no
        // settings.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        StartDevice(2000);
    }
    void TearDown() override {
        // The device goes first, while the shared store, the hub and its settings folder are still
        // there.
        device.reset();
        GameManager::ResetInstanceForTests();
        std::filesystem::remove_all(folder);
    }

    // (Re)starts the program on this device: a fresh engine on the same settings file and account.
    void StartDevice(int coins) {
        // The old device is gone before the new one opens the same settings file. The store and
        // the hub live on, so the player returns to the same account, but SignIn writes a fresh
        // record: a restart here proves what the settings keep, not what the record keeps.
        device.reset();
        GameManager::ResetInstanceForTests();
        device = std::make_unique<Device>(store, hub, folder / "settings.json", 3);
        playerId = device->SignIn("player-one", coins);
        MenuScene::Register(engine().scenes());
        GameScene::Register(engine().scenes());
        // The backend manager, the player's id and the record are in place before the menu loads,
        // because the menu shows the player's name and coins when it opens.
        engine().CreateObject("BackendManager").AddComponent<BackendManager>();
        BackendManager::BackendId = playerId;
        LoadRecord();
        GameManager::Instance().nameMy = "player-one";
        engine().scenes().LoadScene(MenuScene::kName);
        Advance(0.5);
    }

    void LoadRecord() {
        // Replaces GameManager's copy with what the backend stores, so a check after this call
        // looks at saved values and not at local changes.
        device->backend.GetUserData(
            playerId,
            [](const UserDataMap& data) { GameManager::Instance().myPlayerData = MyPlayerData(data, false); },
            nullptr);
        Advance(0.05);
    }

    Engine& engine() { return device->engine; }
    void Advance(double seconds) { device->driver.Advance(seconds); }

    // Searches from the canvas on every call, so a path still resolves after the scene has been
    // loaded again. A missing canvas is reported like a missing part.
    GameObject& Part(std::string_view path) {
        GameObject* canvas = engine().Find(MenuScene::kCanvas);
        GameObject* part = canvas ? canvas->Find(path) : nullptr;
        EXPECT_NE(part, nullptr) << path;
        return *part;
    }
    // Asks for the whole chain of parents, so a part inside a closed window counts as not shown.
    bool Shown(std::string_view path) { return Part(path).activeInHierarchy(); }
    std::string TextOf(std::string_view path) {
        // Does not ask whether the part is visible; tests that care pair it with Shown. A part
        // without text gives an empty string.
        const auto* text = Part(path).GetComponentInChildren<Text>(true);
        return text ? text->text : std::string();
    }

    void Press(std::string_view path) {
        // The click goes to a position, not to the button object, so a window lying over the
        // button would receive it instead. The pause afterwards gives screens time to open or
        // close.
        device->driver.Click(Part(path).WorldPosition());
        Advance(0.4);
    }
    void Type(std::string_view field, const std::string& text) {
        // The click gives the field the focus, and the short step lets that happen before the text
        // comes. The text is added to what the field already holds.
        device->driver.Click(Part(field).WorldPosition());
        Advance(0.02);
        device->driver.Type(text);
        Advance(0.05);
    }
    void Back() {
        device->driver.PressKey(Key::Back);
        Advance(0.4);
    }

    // Another player (`host`) opens a hidden private room of the code kRoomCode.
    void OpenHiddenRoom(Device& host, RoomProperties properties) {
        host.SignIn("host", 5000);
        RoomOptions options;
        // Hidden, so a player gets in by knowing the code.
        options.isVisible = false;
        options.customProperties = std::move(properties);
        host.realtime.CreateRoom(kRoomCode, options);
        // Advances the host's own driver: the room request was made through the host's dispatcher,
        // not through the player's.
        host.driver.Advance(0.05);
    }
    // The player enters kRoomCode in the private tables' code dialog and joins.
    void JoinByCode() {
        Press(MenuScene::kPrivateTableButton);
        Press(MenuScene::kEnterCode);
        Type(MenuScene::kCodeField, kRoomCode);
        Press(MenuScene::kCodeJoin);
        Advance(0.2);
    }
    // Eight digits, as many as the code field accepts and needs before it enables joining.
    static constexpr const char* kRoomCode = "48151623";

    // Declared before `device`, so both outlive it, and shared with any further devices a test
    // creates.
    InMemoryBackendStore store;
    InMemoryRealtimeHub hub;
    std::filesystem::path folder;
    std::unique_ptr<Device> device;
    std::string playerId;
};

TEST_F(MenuSceneTest, TheMenuShowsThePlayerAndEveryEntryReachesItsScreen) {
    EXPECT_EQ(TextOf(MenuScene::kPlayerName), "player-one");
    // The balance and the two rewards read as the shop writes coins.
    EXPECT_EQ(TextOf(MenuScene::kCoinsLabel), "2 000");
    EXPECT_EQ(TextOf("MainMenu/FreeCoins/Reward"), "+250");
    EXPECT_EQ(TextOf("MainMenu/LinkAccount/Reward"), "+15 000");
    Press(MenuScene::kPlayOnlineButton);
    EXPECT_TRUE(Shown(MenuScene::kTables));
    EXPECT_FALSE(Shown(MenuScene::kMainMenu)) << "the table screen takes the main menu's place";
    EXPECT_TRUE(Shown(MenuScene::kMillTable)) << "The Mill is a table for online play";
    Press(MenuScene::kTwoPlayerTables);
    EXPECT_TRUE(Shown(MenuScene::kConfiguration));
    EXPECT_EQ(GameManager::Instance().type, MyGameType::TwoPlayer);
    EXPECT_EQ(TextOf(MenuScene::kConfigurationTitle), "Play Online");
    EXPECT_TRUE(Shown(MenuScene::kOnlinePlay));
    EXPECT_FALSE(Shown(MenuScene::kOfflinePlay));
    // The first press closes the configuration and the second the tables; checking after both
    // shows that neither press skipped a level or did nothing.
    Back();
    Back();
    EXPECT_TRUE(Shown(MenuScene::kMainMenu)) << "the back key closes the configuration, then the tables";

    Press(MenuScene::kPrivateTableButton);
    EXPECT_EQ(GameManager::Instance().type, MyGameType::Private);
    EXPECT_EQ(TextOf(MenuScene::kConfigurationTitle), "Private Table");
    EXPECT_TRUE(Shown(MenuScene::kEnterCode));
    Press(MenuScene::kEnterCode);
    EXPECT_TRUE(Shown(MenuScene::kCodeDialog));
    // Two presses again, for the code dialog and the configuration beneath it, as the next entry
    // is on the main menu.
    Back();
    Back();

    Press(MenuScene::kVsComputerButton);
    EXPECT_EQ(TextOf(MenuScene::kConfigurationTitle), "Play with Bots");
    EXPECT_TRUE(Shown(MenuScene::kOfflinePlay));
    EXPECT_FALSE(Shown(MenuScene::kEnterCode));
    Back();

    Press(MenuScene::kSettingsButton);
    EXPECT_TRUE(Shown(MenuScene::kSettings));
    Back();
    Press(MenuScene::kAvatarButton);
    EXPECT_TRUE(Shown(MenuScene::kProfile));
    Back();
    Press(MenuScene::kEditNameButton);
    EXPECT_TRUE(Shown(MenuScene::kChangeName));
    Back();
    // The previous press closed the name dialog and nothing more. A press that did both would show
    // the exit window already here.
    EXPECT_FALSE(Shown(MenuScene::kExitWindow));
    Back();
    EXPECT_TRUE(Shown(MenuScene::kExitWindow)) << "with no window open the back key asks to leave";
    Press(MenuScene::kExitConfirm);
    EXPECT_EQ(device->application.quits, 1);
}

// The configuration's rows follow one another without a hole, whichever rows the table offers, and PLAY
// keeps the same margin to the panel's bottom edge.
TEST_F(MenuSceneTest, TheConfigurationLeavesNoHoleAbovePlayOnAnyTable) {
    // Positions are centres and y grows downwards, so half the height is subtracted for the top
    // and added for the bottom. A part at y 900 with height 120 runs from 840 to 960.
    const auto top = [&](std::string_view path) {
        return Part(path).WorldPosition().y - Part(path).transform().sizeDelta.y / 2;
    };
    const auto bottom = [&](std::string_view path) {
        return Part(path).WorldPosition().y + Part(path).transform().sizeDelta.y / 2;
    };
    constexpr std::string_view kPanel = "GameConfiguration/Panel";
    // The largest gap allowed between two rows that follow each other, in layout units. A row that
    // is hidden while its space is kept would push the gap over it.
    constexpr float kMostSpace = 150;

    Press(MenuScene::kPlayOnlineButton);
    Press(MenuScene::kTwoPlayerTables);
    EXPECT_LT(top(MenuScene::kOnlinePlay) - bottom("GameConfiguration/Panel/Stake"), kMostSpace);
    // Measured on the online table and used as the reference for the other two, so the panel has
    // to shrink or grow with its rows.
    const float margin = bottom(kPanel) - bottom(MenuScene::kOnlinePlay);
    Back();
    Back();

    Press(MenuScene::kPrivateTableButton);
    EXPECT_LT(top(MenuScene::kEnterCode) - bottom("GameConfiguration/Panel/Stake"), kMostSpace);
    // The private table has one more row between the stake and PLAY, so both gaps are measured.
    EXPECT_LT(top(MenuScene::kOnlinePlay) - bottom(MenuScene::kEnterCode), kMostSpace);
    EXPECT_FLOAT_EQ(bottom(kPanel) - bottom(MenuScene::kOnlinePlay), margin);
    Back();

    Press(MenuScene::kVsComputerButton);
    EXPECT_LT(top(MenuScene::kOfflinePlay) - bottom(MenuScene::kPassAndPlayButton), kMostSpace);
    EXPECT_FLOAT_EQ(bottom(kPanel) - bottom(MenuScene::kOfflinePlay), margin);
}

TEST_F(MenuSceneTest, TheStakeStepsThroughTheTableStakesAndTheModeIsTheLastToggleOn) {
    Press(MenuScene::kPrivateTableButton);
    // The screen opens on the lowest stake, so there is nothing to step down to.
    EXPECT_FALSE(Part(MenuScene::kStakeMinus).GetComponent<Button>()->interactable);
    // Seven steps lead from 500 to the highest stake of 5,000,000, where the plus button must
    // switch off; one step back then gives 2,000,000.
    for (int i = 0; i < 7; ++i) {
        Press(MenuScene::kStakePlus);
    }
    EXPECT_EQ(GameManager::Instance().payoutCoins, 5000000);
    EXPECT_EQ(TextOf(MenuScene::kStakeValue), "5M");
    EXPECT_FALSE(Part(MenuScene::kStakePlus).GetComponent<Button>()->interactable);
    Press(MenuScene::kStakeMinus);
    EXPECT_EQ(GameManager::Instance().payoutCoins, 2000000);

    Press(MenuScene::kMasterToggle);
    EXPECT_EQ(GameManager::Instance().mode, MyGameMode::Master);
    EXPECT_FALSE(Part(MenuScene::kClassicToggle).GetComponent<Toggle>()->isOn());
    // Pressing the toggle that is already on must not turn it off, or no mode would be selected.
    Press(MenuScene::kMasterToggle);
    EXPECT_TRUE(Part(MenuScene::kMasterToggle).GetComponent<Toggle>()->isOn()) << "one mode is always chosen";
    Press(MenuScene::kQuickToggle);
    EXPECT_EQ(GameManager::Instance().mode, MyGameMode::Quick);

    // Leaves the screen with 2,000,000 and Quick chosen, so the defaults found on reopening cannot
    // be leftovers.
    Back();
    Press(MenuScene::kPrivateTableButton);
    EXPECT_EQ(GameManager::Instance().payoutCoins, 500) << "the screen resets on every opening";
    EXPECT_EQ(GameManager::Instance().mode, MyGameMode::Classic);
    EXPECT_TRUE(Part(MenuScene::kClassicToggle).GetComponent<Toggle>()->isOn());
}

TEST_F(MenuSceneTest, TheComputerEntryStartsAnOfflineMatchOfTheChosenSeatsStakedAtFiveHundred) {
    GameManager::Instance().payoutCoins = 50000;  // a stake chosen for an online table before
    Press(MenuScene::kVsComputerButton);
    Press(MenuScene::kOfflineTwo);
    Press(MenuScene::kOfflinePlay);
    Advance(0.5);
    const GameManager& game = GameManager::Instance();
    EXPECT_EQ(engine().scenes().activeSceneName(), GameScene::kName);
    EXPECT_TRUE(game.offlineMode);
    EXPECT_EQ(game.payoutCoins, 500);
    // Two seats, from the two-seat choice made before PLAY.
    EXPECT_EQ(game.playerObjects.size(), 2u);
}

TEST_F(MenuSceneTest, TooFewCoinsOpensTheNotEnoughCoinsDialogAndStartsNothing) {
    // One coin short of the offline stake of 500, the closest balance that must be refused.
    StartDevice(499);
    Press(MenuScene::kVsComputerButton);
    Press(MenuScene::kOfflinePlay);
    EXPECT_EQ(engine().scenes().activeSceneName(), MenuScene::kName);
    EXPECT_TRUE(Shown(MenuScene::kNotEnoughCoins));
    Press(MenuScene::kNotEnoughCoinsOk);
    EXPECT_FALSE(Shown(MenuScene::kNotEnoughCoins));
    // Returns to the main menu, from where the quick table is tried with the same balance.
    Back();
    Press(MenuScene::kPlayOnlineButton);
    Press(MenuScene::kBeginnerTable);
    EXPECT_TRUE(Shown(MenuScene::kNotEnoughCoins)) << "a table's fee is checked too";
}

// The fortune wheel's reminder of the player who leaves must not pop up on the sign-in screen.
TEST_F(MenuSceneTest, SwitchingUserCancelsThePreviousPlayersReminders) {
    struct Reminders : ILocalNotifications {
        // Just a count is kept. Cancel takes one off without going below zero, and CancelAll
        // empties it, so either way of cancelling satisfies the test.
        void Schedule(const LocalNotification&) override { ++pending; }
        void Cancel(int) override { pending = std::max(0, pending - 1); }
        void CancelAll() override { pending = 0; }
        int pending = 0;
    } reminders;
    engine().services().notifications = &reminders;
    // An empty scene stands under the sign-in screen's name, so the switch can be followed without
    // building that screen.
    engine().scenes().Register(std::string(SceneNames::LoginSplash), [](Engine&) {});
    reminders.Schedule({});
    InitMenuScript::Current()->switchUser();
    Advance(0.1);
    EXPECT_EQ(engine().scenes().activeSceneName(), SceneNames::LoginSplash);
    EXPECT_EQ(reminders.pending, 0);
    // `reminders` is a local that ends with this test, while the engine lives until TearDown.
    engine().services().notifications = nullptr;
}

TEST_F(MenuSceneTest, NegativeCoinsShowAsStoredAndLetNoStakeThrough) {
    // A negative balance has to compare as less than a stake. If it were handled as an unsigned
    // number, it would look like a fortune and let the match start.
    StartDevice(-500);
    EXPECT_EQ(TextOf(MenuScene::kCoinsLabel), "-500");
    Press(MenuScene::kVsComputerButton);
    Press(MenuScene::kOfflinePlay);
    EXPECT_EQ(engine().scenes().activeSceneName(), MenuScene::kName);
    EXPECT_TRUE(Shown(MenuScene::kNotEnoughCoins));
}

// Two players choosing the Beginner table meet whatever mode each last chose on a configuration screen.
TEST_F(MenuSceneTest, AQuickTablePlaysItsOwnModeWhateverTheConfigurationLeft) {
    Press(MenuScene::kPlayOnlineButton);
    Press(MenuScene::kTwoPlayerTables);
    Press(MenuScene::kMasterToggle);
    ASSERT_EQ(GameManager::Instance().mode, MyGameMode::Master);
    // Closes the configuration with Master still chosen, so Classic below can come from nowhere
    // but the quick table itself.
    Press(MenuScene::kConfigurationClose);
    Press(MenuScene::kBeginnerTable);
    EXPECT_EQ(GameManager::Instance().mode, MyGameMode::Classic);
    EXPECT_EQ(GameManager::Instance().type, MyGameType::TwoPlayer);
    EXPECT_EQ(GameManager::Instance().payoutCoins, 500);
}

TEST_F(MenuSceneTest, OnlinePlayWithoutMatchmakingSaysSoInsteadOfPretending) {
    Press(MenuScene::kPlayOnlineButton);
    Press(MenuScene::kTwoPlayerTables);
    Press(MenuScene::kOnlinePlay);
    // The notice's visibility is checked apart from its words, since TextOf would also read a
    // hidden one.
    EXPECT_TRUE(Shown("Notice"));
    EXPECT_EQ(TextOf(MenuScene::kNotice), "Online tables open once you are signed in to the game server.");
}

TEST_F(MenuSceneTest, TheCodeFieldTakesEightDigitsOnly) {
    Press(MenuScene::kPrivateTableButton);
    Press(MenuScene::kEnterCode);
    Button& join = *Part(MenuScene::kCodeJoin).GetComponent<Button>();
    // The letter and the space are dropped, leaving 1234567: seven digits, one too few to join.
    Type(MenuScene::kCodeField, "12a34 567");
    EXPECT_EQ(Part(MenuScene::kCodeField).GetComponent<InputField>()->text(), "1234567");
    EXPECT_FALSE(join.interactable);
    EXPECT_TRUE(Shown(MenuScene::kCodeHint));
    // The 8 completes the code and the 9 is ignored, so the field holds 12345678 and not a shifted
    // code.
    Type(MenuScene::kCodeField, "89");
    EXPECT_EQ(Part(MenuScene::kCodeField).GetComponent<InputField>()->text(), "12345678");
    EXPECT_TRUE(join.interactable);
    EXPECT_FALSE(Shown(MenuScene::kCodeHint));
}

TEST_F(MenuSceneTest, TheCodeDialogJoinsARoomAnotherPlayerOpenedAndTakesItsStake) {
    Device host(store, hub, {}, 5);
    // The room's stake travels in "pc" as a 32-bit integer and its mode in "pm" as a string. The
    // stake of 2000 equals the player's whole balance, so a balance that just covers it is enough.
    OpenHiddenRoom(host, {{"pc", std::int32_t{2000}}, {"pm", std::string("Master")}});
    JoinByCode();
    EXPECT_TRUE(device->realtime.InRoom());
    EXPECT_EQ(device->realtime.RoomName(), kRoomCode);
    EXPECT_EQ(GameManager::Instance().payoutCoins, 2000);
    EXPECT_EQ(GameManager::Instance().mode, MyGameMode::Master) << "the room's mode, not the screen's";
    EXPECT_TRUE(GameManager::Instance().JoinedByID) << "the matchmaking screen shows the joiner's view";
    EXPECT_FALSE(Shown(MenuScene::kCodeDialog));
}

struct CodeCase {
    const char* name;
    // Without a value, the room is opened with no stake property at all, which is a different case
    // from a wrong stake.
    std::optional<std::int32_t> stake;
    const char* mode;  // nullptr: the room carries none
    // When false, the host signs in but opens nothing, so the code leads nowhere.
    bool roomExists;
    const char* message;
};

class CodeDialogRefusal : public MenuSceneTest, public ::testing::WithParamInterface<CodeCase> {};

// Builds a room from the case, joins by code and expects the same end each time: no room joined,
// the reason on the dialog and no trace of a join in GameManager.
TEST_P(CodeDialogRefusal, LeavesNoRoomAndSaysWhy) {
    const CodeCase& c = GetParam();
    Device host(store, hub, {}, 5);
    if (c.roomExists) {
        RoomProperties properties;
        if (c.stake) {
            properties["pc"] = *c.stake;
        }
        if (c.mode != nullptr) {
            properties["pm"] = std::string(c.mode);
        }
        OpenHiddenRoom(host, std::move(properties));
    } else {
        host.SignIn("host", 5000);
    }
    JoinByCode();
    EXPECT_FALSE(device->realtime.InRoom());
    EXPECT_TRUE(Shown(MenuScene::kCodeFailed));
    EXPECT_EQ(TextOf(MenuScene::kCodeFailed), c.message);
    // Left set, this flag would give the player the joiner's view at a later table.
    EXPECT_FALSE(GameManager::Instance().JoinedByID);
}

// Apart from the missing room, the refused rooms differ in the property at fault: 777 and -500 are
// not table stakes, and "Blitz" is not a mode. 10000 is a real stake, but more than the 2000 coins
// the player has, so it gets its own message.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodeDialogRefusal,
    ::testing::Values(
        CodeCase{"Missing", std::nullopt, nullptr, false,
                 "No table has this code. Check the digits with your friend."},
        CodeCase{"NoStake", std::nullopt, "Classic", true, "This table has no valid stake or game mode."},
        CodeCase{"NegativeStake", -500, "Classic", true, "This table has no valid stake or game mode."},
        CodeCase{"OddStake", 777, "Classic", true, "This table has no valid stake or game mode."},
        CodeCase{"NoMode", 2000, nullptr, true, "This table has no valid stake or game mode."},
        CodeCase{"UnknownMode", 2000, "Blitz", true, "This table has no valid stake or game mode."},
        CodeCase{"TooRich", 10000, "Classic", true, "You need more coins for this table's stake."}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

TEST_F(MenuSceneTest, SettingsTogglesTakeEffectAndOutliveARestart) {
    Press(MenuScene::kSettingsButton);
    EXPECT_TRUE(Part(MenuScene::kSoundToggle).GetComponent<Toggle>()->isOn())
        << "a fresh install has every toggle on";
    Press(MenuScene::kSoundToggle);
    EXPECT_EQ(engine().audio().masterVolume(), 0.0f);
    Press(MenuScene::kVibrationToggle);
    Press(MenuScene::kFriendRequestsToggle);
    // The stored values are inverted: 1 means switched off, and 0 or no entry means on. That is
    // why a fresh settings file shows the toggles on, and why the untouched notifications still
    // read 0.
    EXPECT_EQ(engine().settings().GetInt(StaticStrings::VibrationsKey), 1);
    EXPECT_EQ(engine().settings().GetInt(StaticStrings::FriendsRequestesKey), 1);
    EXPECT_EQ(engine().settings().GetInt(StaticStrings::NotificationsKey, 0), 0);

    StartDevice(2000);
    // Read before the settings window is opened, so the stored choice must have been applied while
    // the menu was starting and not by the toggle.
    EXPECT_EQ(engine().audio().masterVolume(), 0.0f) << "the menu opens silent";
    Press(MenuScene::kSettingsButton);
    EXPECT_FALSE(Part(MenuScene::kSoundToggle).GetComponent<Toggle>()->isOn());
    EXPECT_FALSE(Part(MenuScene::kVibrationToggle).GetComponent<Toggle>()->isOn());
    EXPECT_TRUE(Part(MenuScene::kNotificationsToggle).GetComponent<Toggle>()->isOn());
    Press(MenuScene::kSoundToggle);
    EXPECT_EQ(engine().audio().masterVolume(), 1.0f);
}

// Looks up a built-in locale by its own name for itself. The name has to match exactly, accent
// included, as in "Français".
const Locale& Named(const std::string& name) {
    const auto& all = BuiltInLocales();
    return *std::find_if(all.begin(), all.end(), [&](const Locale& locale) { return locale.lang == name; });
}

TEST_F(MenuSceneTest, SwitchingLanguageChangesTheLabelsAndOutlivesARestart) {
    EXPECT_EQ(TextOf(MenuScene::kPlayOnlineButton), "PLAY ONLINE");
    Press(MenuScene::kSettingsButton);
    // The labels below are read without reloading the scene, so the switch has to update objects
    // that already exist, those on closed screens too.
    Press(MenuScene::kFrenchButton);
    EXPECT_EQ(TextOf(MenuScene::kPlayOnlineButton), "JOUER EN LIGNE");
    EXPECT_EQ(TextOf(MenuScene::kVsComputerButton), "CONTRE L'ORDI");
    // Without a restart, the fields' placeholders and the emoji packs' names too.
    EXPECT_EQ(Part(MenuScene::kChangeNameField).GetComponent<InputField>()->placeholder,
              Named("Français").Get("nameHint"));
    EXPECT_EQ(TextOf(std::string(ShopScreens::kEmojiList) + "/Content/Emoji0/Name"),
              Named("Français").Get("emojiPack") + " 1");
    // The account's record is written anew here, so the language can come back through the
    // settings file alone.
    StartDevice(2000);
    EXPECT_EQ(TextOf(MenuScene::kPlayOnlineButton), "JOUER EN LIGNE");
    Press(MenuScene::kVsComputerButton);
    EXPECT_EQ(TextOf(MenuScene::kConfigurationTitle), "Contre l'ordinateur");
    Back();
    Press(MenuScene::kSettingsButton);
    Press(MenuScene::kEnglishButton);
    EXPECT_EQ(TextOf(MenuScene::kPlayOnlineButton), "PLAY ONLINE");
}

TEST_F(MenuSceneTest, TheProfileSaveReachesTheRecordThatOtherPlayersRead) {
    Press(MenuScene::kAvatarButton);
    GameObject& grid = Part(MenuScene::kProfileGrid);
    // The fourth picture is pressed next, so it has to exist.
    ASSERT_GE(grid.childCount(), 4u);
    device->driver.Click(grid.GetChild(3).WorldPosition());
    Advance(0.1);
    InputField& name = *Part(MenuScene::kProfileName).GetComponent<InputField>();
    // The outer spaces are trimmed, the tab is removed without leaving a space, and the rest is
    // cut to 20 characters: "AdaLovelace of the A".
    name.SetText("  Ada\tLovelace of the Analytical Engine ");
    Press(MenuScene::kProfileSave);
    Advance(0.2);
    EXPECT_EQ(TextOf(MenuScene::kPlayerName), "AdaLovelace of the A");
    EXPECT_FALSE(Shown(MenuScene::kProfile));

    // A second player's device reads the record through the shared store, so the values must have
    // been saved publicly and not just changed in the first player's GameManager.
    Device other(store, hub, {}, 7);
    other.SignIn("player-two", 100);
    UserDataMap seen;
    other.backend.GetUserData(
        playerId, [&](const UserDataMap& data) { seen = data; }, nullptr);
    other.driver.Advance(0.05);
    EXPECT_EQ(seen["AvatarIndex"].value, "3");
    EXPECT_EQ(seen["PlayerName"].value, "AdaLovelace of the A");
}

// A typed name and what must be stored for it.
struct NameCase {
    const char* typed;
    const char* stored;  // nullptr: refused
};

class ChangeName : public MenuSceneTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ChangeName, IsCleanedOrRefused) {
    const NameCase& c = GetParam();
    Press(MenuScene::kEditNameButton);
    Part(MenuScene::kChangeNameField).GetComponent<InputField>()->SetText(c.typed);
    // Taken before saving, to be compared with the record loaded again at the end.
    const int coins = GameManager::Instance().myPlayerData.GetCoins();
    Press(MenuScene::kChangeNameSave);
    Advance(0.2);
    if (c.stored == nullptr) {
        EXPECT_TRUE(Shown(MenuScene::kChangeNameTooShort));
        EXPECT_TRUE(Shown(MenuScene::kChangeName)) << "the dialog stays open";
        EXPECT_EQ(TextOf(MenuScene::kPlayerName), "player-one");
    } else {
        EXPECT_FALSE(Shown(MenuScene::kChangeName));
        EXPECT_EQ(TextOf(MenuScene::kPlayerName), c.stored);
        // An accepted name must reach three places: the label, the account and the settings entry
        // for the guest's name. A refused one must leave the label as it was.
        EXPECT_EQ(store.FindAccount(playerId)->data["PlayerName"].value, c.stored);
        EXPECT_EQ(engine().settings().GetString("GuestPlayerName"), c.stored);
    }
    // The saved record replaces the local copy first, so coins granted in the backend would be
    // noticed too.
    LoadRecord();
    EXPECT_EQ(GameManager::Instance().myPlayerData.GetCoins(), coins) << "a name never grants coins";
}

// Names with nothing left after cleaning are refused: empty, spaces alone, control characters
// alone. In the escape sequence just the control characters go and the printable "[31m" stays. An
// accented letter is kept, and 26 letters are cut to 20.
INSTANTIATE_TEST_SUITE_P(Cases, ChangeName,
                         ::testing::Values(NameCase{"", nullptr}, NameCase{"   ", nullptr},
                                           NameCase{"\x01\x7f", nullptr}, NameCase{" Zoé ", "Zoé"},
                                           NameCase{"a\nb\x1b[31mc", "ab[31mc"},
                                           NameCase{"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"}));

TEST_F(MenuSceneTest, TheFriendsWindowListsFriendsWithTheirPresenceAndChallengesThem) {
    Device other(store, hub, {}, 7);
    const std::string friendId = other.SignIn("Alexandra Smith", 100);
    Device third(store, hub, {}, 8);
    const std::string offlineId = third.SignIn("Bob", 100);
    device->backend.AddFriend(
        friendId, [] {}, nullptr);
    device->backend.AddFriend(
        offlineId, [] {}, nullptr);
    Advance(0.05);
    // The presence is given as text: "2" is shown as Online and "0" as Offline.
    GameManager::Instance().friendsStatuses = {{friendId, "2"}, {offlineId, "0"}};
    RecordingChat chat;
    GameManager::Instance().chatClient = &chat;

    Press(MenuScene::kFriendsButton);
    Advance(0.2);
    ASSERT_TRUE(Shown(MenuScene::kFriends));
    GameObject& content = *Part(MenuScene::kFriendsList).Find("Content");
    ASSERT_EQ(content.childCount(), 2u);
    GameObject& alexandra = content.GetChild(0);
    EXPECT_EQ(alexandra.Find("FriendName")->GetComponent<Text>()->text, "Alexandra Smith");
    EXPECT_EQ(alexandra.Find("Status")->GetComponent<Text>()->text, "Online");
    EXPECT_EQ(alexandra.Find("StatusDot")->GetComponent<Image>()->color, (Color{0, 255, 0, 255}));
    EXPECT_EQ(content.GetChild(1).Find("Status")->GetComponent<Text>()->text, "Offline");

    // The filter ignores case. It hides rows without removing them, so the row references taken
    // above stay usable.
    Type(MenuScene::kFriendsFilter, "ALEX");
    EXPECT_TRUE(alexandra.activeSelf());
    EXPECT_FALSE(content.GetChild(1).activeSelf());

    // No private table of the player's is open: PLAY first opens one's configuration, and nothing is sent.
    device->driver.Click(alexandra.Find("InviteFriendButton")->WorldPosition());
    Advance(0.4);
    EXPECT_TRUE(chat.sent.empty());
    EXPECT_FALSE(Shown(MenuScene::kFriends));
    EXPECT_TRUE(Shown(MenuScene::kConfiguration));
    EXPECT_EQ(GameManager::Instance().type, MyGameType::Private);
    // `chat` is a local of this test, so GameManager must not keep its address once the test is
    // over.
    GameManager::Instance().chatClient = nullptr;
}

// The picture a friend shows: the built-in avatar of the record's index, or the social picture of a friend
// whose record says "fb", downloaded from its address.
TEST_F(MenuSceneTest, AFriendWithTheSocialPictureShowsThePictureDownloaded) {
    Device other(store, hub, {}, 7);
    const std::string friendId = other.SignIn("Alexandra Smith", 100);
    // The friend's own device writes "fb" in place of an avatar number, together with the
    // picture's address; the player's device learns both from the record.
    other.backend.UpdateUserData(
        {{std::string(MyPlayerData::AvatarIndexKey), "fb"},
         {"PlayerAvatarUrl", "http://127.0.0.1:9/alexandra.png"}},
        UserDataVisibility::Public, [] {}, nullptr);
    other.driver.Advance(0.05);
    device->backend.AddFriend(
        friendId, [] {}, nullptr);
    Advance(0.05);
    RecordingPictures pictures;
    // Set before the friends window opens, because the rows ask for their pictures while it is
    // being filled.
    engine().services().pictures = &pictures;

    Press(MenuScene::kFriendsButton);
    Advance(0.2);
    GameObject& content = *Part(MenuScene::kFriendsList).Find("Content");
    ASSERT_EQ(content.childCount(), 1u);
    // Comparing the whole list also shows that the picture was asked for once and nothing else was
    // requested.
    EXPECT_EQ(pictures.asked, (std::vector<std::string>{"http://127.0.0.1:9/alexandra.png"}));
    EXPECT_EQ(content.GetChild(0).Find("Avatar/FriendAvatar")->GetComponent<Image>()->sprite,
              pictures.picture);
    // The recorder ends with this test, before the engine does.
    engine().services().pictures = nullptr;
}

// Removing a friend takes the row away and the rows below move up into its place; a friend of the social
// friendships offers no removal, which only the social network can make.
TEST_F(MenuSceneTest, ARemovedFriendLeavesNoGapAndASocialFriendOffersNoRemoval) {
    Device alexandra(store, hub, {}, 7);
    Device bob(store, hub, {}, 8);
    Device chloe(store, hub, {}, 9);
    // Alexandra and Bob become friends through the game's backend, which makes their rows
    // removable.
    for (const std::string& id : {alexandra.SignIn("Alexandra", 100), bob.SignIn("Bob", 100)}) {
        device->backend.AddFriend(
            id, [] {}, nullptr);
    }
    const std::string chloeId = chloe.SignIn("Chloe", 100);
    // Chloe is never added through the backend. Both accounts get a social id and the friendship
    // joins those ids, so she appears in the list by that route alone.
    store.FindAccount(playerId)->socialUserId = "1001";
    store.FindAccount(chloeId)->socialUserId = "1003";
    store.AddSocialFriendship("1001", "1003");
    Advance(0.05);

    Press(MenuScene::kFriendsButton);
    Advance(0.2);
    GameObject& content = *Part(MenuScene::kFriendsList).Find("Content");
    ASSERT_EQ(content.childCount(), 3u);
    // Finds rows by the name shown, so the test does not depend on their order. On a miss it
    // records a failure and returns the first row, to have something valid to refer to.
    const auto rowNamed = [&](const std::string& name) -> GameObject& {
        for (std::size_t i = 0; i < content.childCount(); ++i) {
            if (content.GetChild(i).Find("FriendName")->GetComponent<Text>()->text == name) {
                return content.GetChild(i);
            }
        }
        ADD_FAILURE() << "no row of " << name;
        return content.GetChild(0);
    };
    // The vertical positions of the visible rows, sorted from the top down, so two lists can be
    // compared whatever the order of the children.
    const auto heights = [&] {
        std::vector<float> rows;
        for (std::size_t i = 0; i < content.childCount(); ++i) {
            if (content.GetChild(i).activeSelf()) {
                rows.push_back(content.GetChild(i).WorldPosition().y);
            }
        }
        std::ranges::sort(rows);
        return rows;
    };
    EXPECT_FALSE(rowNamed("Chloe").Find("DeleteFriend")->activeSelf());
    EXPECT_TRUE(rowNamed("Bob").Find("DeleteFriend")->activeSelf());
    const std::vector<float> before = heights();

    // The first row that can be removed has a row below it: Chloe's or the other backend friend's.
    GameObject* removed = nullptr;
    // Two of the three rows can be removed, so the first such row is at index 0 or 1 and never at
    // the bottom, where its removal could leave no gap.
    for (std::size_t i = 0; i < content.childCount() && removed == nullptr; ++i) {
        if (content.GetChild(i).Find("DeleteFriend")->activeSelf()) {
            removed = &content.GetChild(i);
        }
    }
    ASSERT_NE(removed, nullptr);
    device->driver.Click(removed->Find("DeleteFriend")->WorldPosition());
    Advance(0.4);
    // The row's button just opens a question; the friend is removed on confirming. After that
    // `removed` refers to a row that is gone and must not be used.
    Press("ConfirmRemove/Panel/Confirm");
    Advance(0.2);
    ASSERT_EQ(content.childCount(), 2u) << "the removed friend's row is gone";
    // Rows at 100, 200 and 300 would have to end up at 100 and 200, whichever of the upper two was
    // taken away.
    EXPECT_EQ(heights(), std::vector<float>(before.begin(), before.begin() + 2)) << "no gap is left";
    // An "o" is in Bob and Chloe but not in Alexandra, so the count of two relies on Alexandra's
    // row being the one removed above.
    Type(MenuScene::kFriendsFilter, "o");
    EXPECT_EQ(heights().size(), 2u) << "the filter brings no removed row back";
}

TEST_F(MenuSceneTest, TheRatePromptComesEveryEighthMatchUntilThePlayerRated) {
    engine().settings().SetInt("GamesPlayed", 8);
    engine().scenes().LoadScene(MenuScene::kName);
    Advance(0.5);
    ASSERT_TRUE(Shown(MenuScene::kRateWindow));
    // Opening the menu moved the counter on from 8, so a return without another match does not
    // meet the same multiple of eight again.
    EXPECT_EQ(engine().settings().GetInt("GamesPlayed"), 9);
    Press("RateWindow/Panel/Confirm");
    ASSERT_EQ(device->opener.opened.size(), 1u);
    EXPECT_EQ(device->opener.opened[0], "https://play.google.com/store/apps/details?id=com.quorvane.tiravel");
    // The next multiple of eight, which would bring the prompt back if confirming had not been
    // remembered.
    engine().settings().SetInt("GamesPlayed", 16);
    engine().scenes().LoadScene(MenuScene::kName);
    Advance(0.5);
    EXPECT_FALSE(Shown(MenuScene::kRateWindow)) << "once rated, never again";
}

TEST_F(MenuSceneTest, TermsAndPrivacyOpenTheConfiguredPagesThroughThePlatformsOpener) {
    Press(MenuScene::kSettingsButton);
    Press(MenuScene::kTermsButton);
    Press(MenuScene::kPrivacyButton);
    EXPECT_EQ(device->opener.opened,
              (std::vector<std::string>{LegalPages::kDefaultTerms, LegalPages::kDefaultPrivacy}));

    // Registering the menu again with other addresses takes effect at the next load, so the scene
    // is reloaded before its buttons are pressed.
    MenuScene::Register(engine().scenes(), {"https://example.org/terms", "http://example.org/privacy"});
    engine().scenes().LoadScene(MenuScene::kName);
    Advance(0.5);
    // Forgets the two default pages, so the comparison below covers the configured ones alone.
    device->opener.opened.clear();
    Press(MenuScene::kSettingsButton);
    Press(MenuScene::kTermsButton);
    Press(MenuScene::kPrivacyButton);
    EXPECT_EQ(device->opener.opened,
              (std::vector<std::string>{"https://example.org/terms", "http://example.org/privacy"}));
}

TEST_F(MenuSceneTest, APageNoBrowserCouldOpenIsNamedToThePlayerOverTheSettings) {
    device->opener.browser = false;
    Press(MenuScene::kSettingsButton);
    Press(MenuScene::kTermsButton);
    EXPECT_TRUE(Shown("Notice"));
    EXPECT_EQ(TextOf(MenuScene::kNotice),
              std::string("No browser could open the page. Read it at ") + LegalPages::kDefaultTerms);
    const GameObject& notice = Part("Notice");
    // Siblings are drawn in order, so the last one lies on top: among 12 children the notice must
    // have index 11. Anywhere earlier, a window after it could cover the message.
    EXPECT_EQ(notice.GetSiblingIndex(), static_cast<int>(notice.parent()->childCount()) - 1)
        << "drawn over the settings window";
}

}  // namespace
}  // namespace tiravel
