#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

#include "app/Autoplay.h"
#include "app/WindowApp.h"
#include "core/GameManager.h"
#include "ludo/BoardLayout.h"
#include "ludo/GameDiceController.h"
#include "match/GameGUIController.h"
#include "platform/ArtNames.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/sdl/WindowDriver.h"
#include "scenes/GameScene.h"
#include "scenes/LoginSplash.h"
#include "scenes/MenuScene.h"
#include "tests/platform/sdl/SdlTestEnvironment.h"
#include "tests/support/InMemoryBackend.h"

namespace tiravel::sdl {
namespace {

constexpr double kFrame = 1.0 / 20;
// Under the sanitizers every drawn pixel costs many times more, so the window is smaller there; the normal
// build's screenshots are the ones to look at.
#if defined(__SANITIZE_ADDRESS__)
constexpr struct WindowSize {
    int x = 180;
    int y = 320;
} kWindowSize;
#else
constexpr struct WindowSize {
    int x = 360;
    int y = 640;
} kWindowSize;
#endif

int Distance(Color a, Color b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// The game in a real window on the X display (scripts/with-xvfb gives one to CI), played through the
// window's own event queue: clicks are SDL mouse events at the window position of what is clicked.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override { Open(kWindowSize.x, kWindowSize.y); }

    void Open(int width, int height) {
        if (std::getenv("DISPLAY") == nullptr) {
            if (std::getenv("CI") != nullptr) {
                FAIL() << "no X display: run the tests through scripts/with-xvfb";
            }
            GTEST_SKIP() << "no X display (scripts/with-xvfb provides one)";
        }
        GameManager::ResetInstanceForTests();
        WindowOptions options;
        options.title = "Tiravel (test)";
        options.width = width;
        options.height = height;
        options.renderDriver = "software";
        options.vsync = false;
        options.silentAudio = true;
        options.fixedFrameSeconds = kFrame;
        options.picturesFolder = testing::ScreenshotFolder() / "shared";
        window.emplace(engine, options);
        ASSERT_TRUE(window->ok()) << window->error();
        game.emplace(engine, *window);
        game->Start();
        Frames(3);
        // No server in these tests: the player takes the sign-in screen's way to the computer.
        GameObject* choices = engine.Find(LoginSplash::kCanvas);
        ASSERT_NE(choices, nullptr);
        Click(*choices->Find(LoginSplash::kOfflineButton));
        Frames(3);
    }

    void TearDown() override {
        game.reset();
        window.reset();
        GameManager::ResetInstanceForTests();
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            window->Frame();
        }
    }

    void PushMouse(Uint32 type, Vec2 at) {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = static_cast<int>(at.x);
        event.button.y = static_cast<int>(at.y);
        event.button.windowID = SDL_GetWindowID(window->window());
        SDL_PushEvent(&event);
    }

    // A click at the window position of a layout point: press in one frame, release in the next.
    void ClickAt(Vec2 layout) {
        const Vec2 at = window->ToWindow(layout);
        PushMouse(SDL_MOUSEBUTTONDOWN, at);
        Frames(1);
        PushMouse(SDL_MOUSEBUTTONUP, at);
        Frames(1);
    }

    void Click(const GameObject& object) { ClickAt(object.WorldPosition()); }

    GameObject& MenuPart(std::string_view path) {
        GameObject* canvas = engine.Find(MenuScene::kCanvas);
        GameObject* part = canvas ? canvas->Find(path) : nullptr;
        EXPECT_NE(part, nullptr) << path;
        return *part;
    }

    Color SeenAt(const PixelImage& frame, Vec2 layout) const {
        const Vec2 p = window->ToWindow(layout);
        const int x = std::clamp(static_cast<int>(p.x), 0, frame.width - 1);
        const int y = std::clamp(static_cast<int>(p.y), 0, frame.height - 1);
        const std::size_t i = (static_cast<std::size_t>(y) * frame.width + x) * 4;
        return {frame.rgba[i], frame.rgba[i + 1], frame.rgba[i + 2], 255};
    }

    // Runs frames while `waiting` holds, the local player's turns played by `autoplay` if given; false
    // when `limit` game seconds passed first.
    bool RunWhile(const std::function<bool()>& waiting, double limit, Autoplay* autoplay = nullptr) {
        const double end = engine.time() + limit;
        while (waiting()) {
            if (engine.time() > end) {
                return false;
            }
            window->Frame();
            if (autoplay) {
                autoplay->Tick(engine);
            }
        }
        return true;
    }

    GameGUIController* Flow() {
        GameObject* object = engine.Find(GameScene::kMatchFlowObject);
        return object ? object->GetComponent<GameGUIController>() : nullptr;
    }

    // Waits out the opening animation of a window.
    void Settle() { Frames(static_cast<int>(0.4 / kFrame)); }

    void StartOfflineMatch(int players, std::string_view mode) {
        Click(MenuPart(MenuScene::kVsComputerButton));
        Settle();
        Click(MenuPart(mode));
        Click(MenuPart(players == 2 ? MenuScene::kOfflineTwo : MenuScene::kOfflineFour));
        Click(MenuPart(MenuScene::kOfflinePlay));
        ASSERT_TRUE(RunWhile([&] { return Flow() == nullptr; }, 5)) << "the board scene did not open";
        ASSERT_TRUE(RunWhile([&] { return !Flow()->AllPlayersReady; }, 5)) << "the match did not start";
    }

    bool SaveScreenshot(const std::string& name) {
        return window->SaveScreenshot(testing::ScreenshotFolder() / name);
    }

    Engine engine{EngineOptions{{}, 11}};
    std::optional<WindowDriver> window;
    std::optional<WindowGame> game;
};

TEST_F(WindowTest, TheMainMenuTakesClicksAndShowsThePressedChoice) {
    EXPECT_EQ(engine.scenes().activeSceneName(), MenuScene::kName);
    Click(MenuPart(MenuScene::kVsComputerButton));
    Settle();
    Click(MenuPart(MenuScene::kQuickToggle));
    Click(MenuPart(MenuScene::kOfflineTwo));
    EXPECT_EQ(GameManager::Instance().mode, MyGameMode::Quick);

    const PixelImage frame = window->CaptureFrame();
    ASSERT_GT(frame.width, 0);
    // The chosen number of players wears the accent colour, the play button its green.
    EXPECT_LT(Distance(SeenAt(frame, MenuPart(MenuScene::kOfflineTwo).WorldPosition() + Vec2{-150, 0}),
                       art::kAccent),
              60);
    EXPECT_GT(Distance(SeenAt(frame, MenuPart(MenuScene::kOfflineFour).WorldPosition() + Vec2{-150, 0}),
                       art::kAccent),
              150);
    EXPECT_LT(Distance(SeenAt(frame, MenuPart(MenuScene::kOfflinePlay).WorldPosition() + Vec2{-250, 0}),
                       art::kConfirm),
              60);
}

TEST_F(WindowTest, AStillScreenIsNotRedrawnUntilSomethingChanges) {
    Frames(static_cast<int>(3.0 / kFrame));  // the menu's entrance effects end
    const std::uint64_t drawn = window->framesDrawn();
    const std::uint64_t skipped = window->framesSkipped();
    Frames(20);
    EXPECT_EQ(window->framesDrawn(), drawn) << "the start screen stands still";
    EXPECT_EQ(window->framesSkipped(), skipped + 20);
    Click(MenuPart(MenuScene::kSettingsButton));
    EXPECT_GT(window->framesDrawn(), drawn) << "a click changes the screen and it is drawn again";
}

TEST_F(WindowTest, TheBoardRendersAndAClickOnTheLocalDiceRollsIt) {
    StartOfflineMatch(4, MenuScene::kClassicToggle);
    ASSERT_TRUE(SaveScreenshot("board-start.png"));
    const PixelImage frame = window->CaptureFrame();
    for (int place = 0; place < BoardLayout::kPlaces; ++place) {
        const LayoutRect yard = BoardLayout::Yard(place);
        const Vec2 rim = BoardLayout::kBoardCentre + yard.centre - yard.size * 0.5f +
                         Vec2{BoardLayout::kCellSize, BoardLayout::kCellSize} * 0.5f;
        EXPECT_LT(Distance(SeenAt(frame, rim), art::SlotColor(place)), 90) << "yard of place " << place;
    }

    // Wait for the local player's turn, then roll by clicking the dice where it is drawn.
    GameGUIController& flow = *Flow();
    GameObject& diceObject = *flow.PlayersDices[0];
    auto& dice = *diceObject.GetComponent<GameDiceController>();
    ASSERT_TRUE(RunWhile([&] { return !dice.button->interactable; }, 120)) << "the local turn never came";
    LogCapture log;
    Click(diceObject);
    EXPECT_TRUE(log.Contains("Roll Dice"));
    EXPECT_FALSE(dice.button->interactable) << "a rolled dice waits for the next turn";
    Frames(static_cast<int>(1.0 / kFrame));
    EXPECT_TRUE(log.Contains("Value: "));
    ASSERT_TRUE(dice.diceValueObject->activeSelf()) << "the rolled face is shown";
    EXPECT_EQ(dice.diceValueObject->GetComponent<Image>()->sprite, art::DiceFace(dice.steps));
}

TEST_F(WindowTest, AWholeOfflineMatchPlaysToTheResultsAndBackToTheStartScreen) {
    StartOfflineMatch(2, MenuScene::kQuickToggle);
    Autoplay autoplay(0.2);
    GameGUIController* flow = Flow();
    // Mid-match: the first time the player must choose between highlighted pawns, with an emoji just sent.
    GameObject* highlighted = nullptr;
    const auto choosing = [&] {
        for (const Handle<GameObject>& pawn : flow->PlayersPawns[0].objectsArray) {
            GameObject* ring = pawn ? pawn->Find("Highlight") : nullptr;
            if (ring != nullptr && ring->activeInHierarchy()) {
                highlighted = pawn.Get();
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(RunWhile([&] { return !choosing(); }, 600, &autoplay)) << "no pawn was ever highlighted";
    Click(*flow->ChatButton);
    GameObject* emoji = flow->ChatWindow->Find("Emoji/Content");
    ASSERT_TRUE(emoji != nullptr && emoji->childCount() > 0);
    Click(emoji->GetChild(1));
    Frames(4);  // the bubble pops in
    ASSERT_TRUE(SaveScreenshot("board-mid-match.png"));
    const PixelImage frame = window->CaptureFrame();
    // The ring is what changes around the pawn when it is hidden for one frame.
    GameObject& ring = *highlighted->Find("Highlight");
    ring.SetActive(false);
    const PixelImage withoutRing = window->CaptureFrame();
    ring.SetActive(true);
    int changed = 0;
    for (float dx = -40; dx <= 40; dx += 2) {
        for (float dy = -40; dy <= 40; dy += 2) {
            const Vec2 at = highlighted->WorldPosition() + Vec2{dx, dy};
            changed += Distance(SeenAt(frame, at), SeenAt(withoutRing, at)) > 60 ? 1 : 0;
        }
    }
    EXPECT_GT(changed, 20) << "the highlight ring shows around the pawn to choose";
    GameObject& bubble = *flow->PlayersChatBubbles[0];
    EXPECT_TRUE(bubble.activeInHierarchy());
    EXPECT_GT(Distance(SeenAt(frame, bubble.WorldPosition() + Vec2{-130, 0}), art::kBackground), 200)
        << "the speech bubble is drawn";

    ASSERT_TRUE(RunWhile([&] { return !flow->FinishWindowActive; }, 3600, &autoplay))
        << "the match never ended";
    Frames(static_cast<int>(1.0 / kFrame));  // the window's opening animation
    ASSERT_TRUE(SaveScreenshot("results.png"));
    const PixelImage results = window->CaptureFrame();
    GameObject& resultsWindow = *flow->GameFinishWindow;
    EXPECT_TRUE(resultsWindow.activeInHierarchy());
    EXPECT_LT(Distance(SeenAt(results, resultsWindow.WorldPosition() + Vec2{0, -560}), art::kPanel), 40)
        << "the results panel covers the board";

    ASSERT_TRUE(
        RunWhile([&] { return engine.scenes().activeSceneName() != MenuScene::kName; }, 30, &autoplay))
        << "the results window did not lead back to the start screen";
    Frames(2);
    EXPECT_NE(engine.Find(MenuScene::kCanvas), nullptr);
}

// Every screen of the menu at the two phone sizes, saved for a look: menu-<screen>-<width>x<height>.png.
class MenuScreens : public WindowTest, public ::testing::WithParamInterface<WindowSize> {
  protected:
    void SetUp() override { Open(GetParam().x, GetParam().y); }

    void Save(const std::string& screen) {
        Settle();
        const std::string size = std::to_string(GetParam().x) + "x" + std::to_string(GetParam().y);
        ASSERT_TRUE(SaveScreenshot("menu-" + screen + "-" + size + ".png")) << screen;
    }
    void Escape() {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = SDLK_ESCAPE;
        event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        event.key.windowID = SDL_GetWindowID(window->window());
        SDL_PushEvent(&event);
        Frames(1);
        event.type = SDL_KEYUP;
        SDL_PushEvent(&event);
        Frames(1);
        Settle();
    }
    bool Shown(std::string_view path) { return MenuPart(path).activeInHierarchy(); }
};

TEST_P(MenuScreens, EveryScreenOpensThroughItsEntryAndEscapeClosesTheTopMostFirst) {
    Save("main");
    Click(MenuPart(MenuScene::kPlayOnlineButton));
    Save("tables");
    Click(MenuPart(MenuScene::kFourPlayerTables));
    Save("configuration-online");
    Escape();
    EXPECT_FALSE(Shown(MenuScene::kConfiguration));
    EXPECT_TRUE(Shown(MenuScene::kTables)) << "Escape closed the top-most window only";
    Escape();
    EXPECT_TRUE(Shown(MenuScene::kMainMenu));

    Click(MenuPart(MenuScene::kPrivateTableButton));
    Save("configuration-private");
    Click(MenuPart(MenuScene::kEnterCode));
    Click(MenuPart(MenuScene::kCodeField));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "4815");
    text.text.windowID = SDL_GetWindowID(window->window());
    SDL_PushEvent(&text);
    Frames(2);
    Save("code");
    Escape();
    Escape();

    Click(MenuPart(MenuScene::kVsComputerButton));
    Save("configuration-offline");
    Escape();
    Click(MenuPart(MenuScene::kSettingsButton));
    Save("settings");
    Escape();
    Click(MenuPart(MenuScene::kAvatarButton));
    Save("profile");
    Escape();
    Click(MenuPart(MenuScene::kEditNameButton));
    Save("change-name");
    Escape();
    // Two friends on a backend of their own, one of them online.
    tiravel::testing::InMemoryBackendStore store;
    tiravel::testing::InMemoryBackend me(store, engine.dispatcher());
    std::vector<std::string> ids;
    for (const char* name : {"me", "Alexandra Smith", "Bob"}) {
        tiravel::testing::InMemoryBackend other(store, engine.dispatcher());
        other.LoginWithCustomId(
            "7A3F1", name, true, [&](const LoginResult& r) { ids.push_back(r.playerId); }, nullptr);
        Frames(1);
        other.UpdateUserData(
            {{"PlayerName", name}, {"AvatarIndex", std::to_string(ids.size() + 3)}},
            UserDataVisibility::Public, [] {}, nullptr);
        Frames(1);
    }
    me.LoginWithCustomId(
        "7A3F1", "me", false, [](const LoginResult&) {}, nullptr);
    Frames(1);
    me.AddFriend(
        ids[1], [] {}, nullptr);
    me.AddFriend(
        ids[2], [] {}, nullptr);
    Frames(1);
    GameManager::Instance().friendsStatuses = {{ids[1], "2"}, {ids[2], "0"}};
    IGameBackend* guest = engine.services().backend;
    engine.services().backend = &me;
    Click(MenuPart(MenuScene::kFriendsButton));
    Frames(4);
    Save("friends");
    engine.services().backend = guest;
    Escape();
    EXPECT_FALSE(Shown(MenuScene::kFriends));
    Escape();
    EXPECT_TRUE(Shown(MenuScene::kExitWindow));
    Save("exit");
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, MenuScreens,
                         ::testing::Values(WindowSize{540, 960}, WindowSize{360, 640}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                             return std::to_string(info.param.x) + "x" + std::to_string(info.param.y);
                         });

}  // namespace
}  // namespace tiravel::sdl
