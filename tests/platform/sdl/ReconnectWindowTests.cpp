#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "core/GameManager.h"
#include "match/ReconnectWindowController.h"
#include "online/BackendManager.h"
#include "platform/services/RealtimeClient.h"
#include "scenes/GameScene.h"
#include "scenes/LoginSplash.h"
#include "scenes/MenuScene.h"
#include "tests/platform/sdl/ServerWindowFixture.h"

namespace tiravel::sdl {
namespace {

using namespace std::chrono_literals;

// A signed-in game whose server goes away and comes back, in a real window against a local server.
class ReconnectWindow : public testing::ServerWindowTest {
  protected:
    ReconnectWindow() : ServerWindowTest(5) {}

    void SetUp() override {
        if (!HasDisplay()) {
            return;
        }
        StartServer("tiravel-reconnect-", std::filesystem::path("run") / "instance.json");
        ConnectToServer();
        OpenWindow("Tiravel (reconnect test)", GetParam());
        Click(CanvasPart(LoginSplash::kCanvas, LoginSplash::kGuestButton));
        ASSERT_TRUE(RunPaced([&] { return InMenu() && Lobby(); })) << "signed in as a guest";
        playerId = BackendManager::BackendId;
    }

    void TearDown() override {
        CloseWindow();
        StopServer();
    }

    bool Lobby() {
        const BackendManager* backend = GameManager::Instance().backendManager.Get();
        return backend != nullptr && backend->isInLobby;
    }
    bool WindowShown() { return CanvasShows(ReconnectWindowController::kObjectName, "Window"); }
    std::string WindowText(std::string_view path) {
        return CanvasPart(ReconnectWindowController::kObjectName, path).GetComponent<Text>()->text;
    }

    // Frames as fast as they go (each one game frame), the network answering in real time meanwhile,
    // until `done` holds; false after two game minutes.
    bool RunFast(const std::function<bool()>& done) {
        for (int frame = 0; frame < static_cast<int>(120 / testing::kFrame); ++frame) {
            if (done()) {
                return true;
            }
            Frames(1);
            std::this_thread::sleep_for(1ms);
        }
        return done();
    }

    std::string playerId;
};

TEST_P(ReconnectWindow, TheMenuSaysItIsConnectingWhileTheServerIsAwayAndIsBackInTheLobbyWhenItReturns) {
    TakeServerAway();
    ASSERT_TRUE(RunPaced([&] { return WindowShown(); }, 5s)) << "the lost connection is seen";
    EXPECT_EQ(WindowText("Window/Panel/Title"), "Connecting");
    EXPECT_EQ(WindowText("Window/Panel/Countdown"), "Next try in 1 s");
    Screenshot("reconnect-menu-connecting");
    // Two tries meet no server; the wait grows.
    ASSERT_TRUE(RunPaced([&] { return WindowText("Window/Panel/Countdown") == "Next try in 4 s"; }, 8s));
    Screenshot("reconnect-menu-waiting");

    BringServerBack();
    ASSERT_EQ(server->Port(), serverOptions.preferredPort);
    ASSERT_TRUE(RunPaced([&] { return !WindowShown() && InMenu() && Lobby(); }, 12s))
        << "back within the next wait";
    EXPECT_EQ(BackendManager::BackendId, playerId) << "the same player, not a new sign-in";
    EXPECT_EQ(GameManager::Instance().myPlayerData.GetCoins(), 2000);
    EXPECT_TRUE(engine.services().realtime->IsConnected());
    Screenshot("reconnect-menu-back");
}

// A public two-seat table that nobody else comes to is played against a computer player in its room: the
// server is lost mid-match, and found again.
TEST_P(ReconnectWindow,
       AMatchShowsReconnectingWithTheSecondsLeftIsGivenUpAfterThemAndTheLobbyIsReachedAgain) {
    Click(MenuPart(MenuScene::kPlayOnlineButton));
    Frames(5);
    Click(MenuPart(MenuScene::kTwoPlayerTables));
    Frames(5);
    Click(MenuPart(MenuScene::kOnlinePlay));
    ASSERT_TRUE(RunPaced([&] { return engine.scenes().activeSceneName() == GameScene::kName; }, 20s));
    ASSERT_FALSE(GameManager::Instance().offlineMode) << "a match in its room";
    Frames(10);

    TakeServerAway();
    ASSERT_TRUE(RunPaced([&] { return WindowShown(); }, 5s));
    EXPECT_EQ(WindowText("Window/Panel/Title"), "Reconnecting...");
    EXPECT_EQ(WindowText("Window/Panel/Countdown"),
              std::to_string(static_cast<int>(BackendManager::kMatchReconnectSeconds)) + " s left");
    ASSERT_TRUE(RunPaced([&] { return WindowText("Window/Panel/Countdown") == "57 s left"; }, 5s));
    EXPECT_EQ(engine.scenes().activeSceneName(), GameScene::kName) << "the match waits for the server";
    Screenshot("reconnect-match");

    // The rest of the minute in game time, as fast as frames go: the match is given up for the menu.
    ASSERT_TRUE(RunFast([&] { return InMenu(); })) << "the match was given up";
    EXPECT_FALSE(GameManager::Instance().gameSceneStarted);
    ASSERT_TRUE(WindowShown()) << "and the game goes on trying";
    EXPECT_EQ(WindowText("Window/Panel/Title"), "Connecting");
    Screenshot("reconnect-match-given-up");

    BringServerBack();
    ASSERT_TRUE(RunFast([&] { return !WindowShown() && InMenu() && Lobby(); })) << "at the next try";
    EXPECT_EQ(BackendManager::BackendId, playerId);
}

// Cancelled, the game stops trying on its own: the sign-in tries once, and the connection-lost dialog
// offers to play offline, to try again or to quit.
TEST_P(ReconnectWindow, CancellingGoesBackToTheSignInAndTryAgainSignsInOnceTheServerIsBack) {
    TakeServerAway();
    ASSERT_TRUE(RunPaced([&] { return WindowShown(); }, 5s));
    Click(CanvasPart(ReconnectWindowController::kObjectName, "Window/Panel/CancelButton"));
    const auto connectionLostShown = [&] {
        return CanvasShows(LoginSplash::kConnectionLost, LoginSplash::kConnectionLostDialog);
    };
    ASSERT_TRUE(RunPaced(connectionLostShown, 5s));
    EXPECT_FALSE(WindowShown());
    Screenshot("reconnect-cancelled-connection-lost");

    BringServerBack();
    Click(CanvasPart(LoginSplash::kConnectionLost, LoginSplash::kConnectionLostTryAgain));
    ASSERT_TRUE(RunPaced([&] { return InMenu() && Lobby(); }));
    EXPECT_FALSE(connectionLostShown());
    EXPECT_EQ(BackendManager::BackendId, playerId) << "the same guest";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReconnectWindow, ::testing::ValuesIn(testing::kPhoneSizes),
                         testing::SizeTestName);

}  // namespace
}  // namespace tiravel::sdl
