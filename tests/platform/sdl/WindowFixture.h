#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/Autoplay.h"
#include "app/WindowApp.h"
#include "core/GameManager.h"
#include "match/GameGUIController.h"
#include "platform/Engine.h"
#include "platform/sdl/WindowDriver.h"
#include "scenes/GameScene.h"
#include "scenes/LoginSplash.h"
#include "scenes/MenuScene.h"
#include "tests/platform/sdl/SdlTestEnvironment.h"

namespace tiravel::sdl::testing {

inline constexpr double kFrame = 1.0 / 20;
// Under the sanitizers every drawn pixel costs many times more, so the window is smaller there; the normal
// build's screenshots are the ones to look at.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr struct WindowSize {
    int x = 180;
    int y = 320;
} kWindowSize;
#else
inline constexpr struct WindowSize {
    int x = 360;
    int y = 640;
} kWindowSize;
#endif

inline int Distance(Color a, Color b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// The game in a real window on the X display (scripts/with-xvfb gives one to CI), played through the
// window's own event queue: clicks are SDL mouse events at the window position of what is clicked.
class WindowFixture : public ::testing::Test {
  protected:
    void SetUp() override { Open(kWindowSize.x, kWindowSize.y); }

    // The window on the start screen, as the player who chose "Play offline" sees it.
    void Open(int width, int height) {
        OpenWindow(width, height);
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // No server in these tests: the player takes the sign-in screen's way to the computer.
        GameObject* choices = engine.Find(LoginSplash::kCanvas);
        ASSERT_NE(choices, nullptr);
        ClickAt(choices->Find(LoginSplash::kOfflineButton)->WorldPosition());
        Frames(3);
    }

    // The window on the sign-in screen.
    void OpenWindow(int width, int height) {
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
        options.picturesFolder = ScreenshotFolder() / "shared";
        window.emplace(engine, options);
        ASSERT_TRUE(window->ok()) << window->error();
        game.emplace(engine, *window);
        game->Start();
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

    // A key pressed and released in the window, then one frame.
    void PressKey(SDL_Keycode key) {
        for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event event{};
            event.type = type;
            event.key.keysym.sym = key;
            event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.key.windowID = SDL_GetWindowID(window->window());
            SDL_PushEvent(&event);
        }
        Frames(1);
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

    bool SaveScreenshot(const std::string& name) { return window->SaveScreenshot(ScreenshotFolder() / name); }

    Engine engine{EngineOptions{{}, 11}};
    std::optional<WindowDriver> window;
    std::optional<WindowGame> game;
};

}  // namespace tiravel::sdl::testing
