#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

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

// The two phone sizes the screens are looked at in, and a size as it stands in test and picture names.
inline constexpr std::array kPhoneSizes{WindowSize{540, 960}, WindowSize{360, 640}};
inline std::string SizeName(WindowSize size) {
    return std::to_string(size.x) + "x" + std::to_string(size.y);
}
inline std::string SizeTestName(const ::testing::TestParamInfo<WindowSize>& info) {
    return SizeName(info.param);
}

inline int Distance(Color a, Color b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// A new empty folder under the temporary directory, its name made unique by the clock.
inline std::filesystem::path FreshFolder(const std::string& prefix) {
    const auto folder =
        std::filesystem::temp_directory_path() /
        (prefix + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    return folder;
}

// The game in a real window on the X display (scripts/with-xvfb gives one to CI), played through the
// window's own event queue: clicks are SDL mouse events at the window position of what is clicked.
// `TestBase` is ::testing::Test or a ::testing::TestWithParam.
template <class TestBase>
class GameWindowTest : public TestBase {
  protected:
    explicit GameWindowTest(std::uint64_t randomSeed) : engine{EngineOptions{{}, randomSeed}} {}

    // False where there is no X display: the test is then skipped, or failed on CI, which must have one.
    static bool HasDisplay() {
        if (std::getenv("DISPLAY") != nullptr) {
            return true;
        }
        if (std::getenv("CI") != nullptr) {
            [] { FAIL() << "no X display: run the tests through scripts/with-xvfb"; }();
        } else {
            [] { GTEST_SKIP() << "no X display (scripts/with-xvfb provides one)"; }();
        }
        return false;
    }

    // Opens the window over the engine and starts the game in it.
    void OpenWindow(const std::string& title, WindowSize size) {
        WindowOptions options;
        options.title = title;
        options.width = size.x;
        options.height = size.y;
        options.renderDriver = "software";
        options.vsync = false;
        options.silentAudio = true;
        options.fixedFrameSeconds = kFrame;
        options.picturesFolder = ScreenshotFolder() / "shared";
        size_ = size;
        window.emplace(engine, options);
        ASSERT_TRUE(window->ok()) << window->error();
        game.emplace(engine, *window, std::nullopt, tracesFolder);
        game->Start();
        Frames(3);
    }

    // Frames at the pace of real time (for the network) until `done` holds; false after `limit`.
    bool RunPaced(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + limit;
        auto next = Clock::now();
        while (!done()) {
            if (Clock::now() > end) {
                return false;
            }
            window->Frame();
            next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrame));
            std::this_thread::sleep_until(next);
        }
        return true;
    }

    // The program's end: the scene's objects go while the window, the game and the services they hold on
    // to (a match screen holds the room's client) still exist, whichever screen the test ended on.
    void CloseWindow() {
        engine.DestroyAllObjects();
        game.reset();
        window.reset();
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

    // Clicks the field and types into it through SDL's text input events.
    void Type(const GameObject& field, const std::string& text) {
        Click(field);
        for (std::size_t at = 0; at < text.size(); at += 8) {
            SDL_Event event{};
            event.type = SDL_TEXTINPUT;
            event.text.windowID = SDL_GetWindowID(window->window());
            const std::string part = text.substr(at, 8);
            std::copy(part.begin(), part.end(), event.text.text);
            SDL_PushEvent(&event);
            Frames(1);
        }
    }

    // The object at `path` below the named canvas; a failure where there is none.
    GameObject& CanvasPart(std::string_view canvasName, std::string_view path) {
        GameObject* part = FindOnCanvas(canvasName, path);
        EXPECT_NE(part, nullptr) << path;
        return *part;
    }
    bool CanvasShows(std::string_view canvasName, std::string_view path) {
        const GameObject* part = FindOnCanvas(canvasName, path);
        return part != nullptr && part->activeInHierarchy();
    }
    GameObject& MenuPart(std::string_view path) { return CanvasPart(MenuScene::kCanvas, path); }

    bool InMenu() { return engine.scenes().activeSceneName() == MenuScene::kName; }

    GameGUIController* Flow() {
        GameObject* object = engine.Find(GameScene::kMatchFlowObject);
        return object ? object->GetComponent<GameGUIController>() : nullptr;
    }

    Color SeenAt(const PixelImage& frame, Vec2 layout) const {
        const Vec2 p = window->ToWindow(layout);
        const int x = std::clamp(static_cast<int>(p.x), 0, frame.width - 1);
        const int y = std::clamp(static_cast<int>(p.y), 0, frame.height - 1);
        const std::size_t i = (static_cast<std::size_t>(y) * frame.width + x) * 4;
        return {frame.rgba[i], frame.rgba[i + 1], frame.rgba[i + 2], 255};
    }

    bool SaveScreenshot(const std::string& name) { return window->SaveScreenshot(ScreenshotFolder() / name); }
    // Saves the window as <name>-<width>x<height>.png.
    bool SaveSizedScreenshot(const std::string& name) {
        return SaveScreenshot(name + "-" + SizeName(size_) + ".png");
    }
    // The same once the frames that the last input asked for are drawn.
    void Screenshot(const std::string& name) {
        Frames(2);
        ASSERT_TRUE(SaveSizedScreenshot(name)) << name;
    }

    Engine engine;
    std::optional<WindowDriver> window;
    std::optional<WindowGame> game;
    // Where the game keeps the traces of its matches, as the program does in the profile's folder.
    std::optional<std::filesystem::path> tracesFolder;

  private:
    GameObject* FindOnCanvas(std::string_view canvasName, std::string_view path) {
        GameObject* canvas = engine.Find(canvasName);
        return canvas ? canvas->Find(path) : nullptr;
    }

    WindowSize size_{};
};

// The game's window with no server: the player takes the sign-in screen's way to the computer, to the menu.
class WindowFixture : public GameWindowTest<::testing::Test> {
  protected:
    WindowFixture() : GameWindowTest(11) {}

    void SetUp() override { Open(kWindowSize.x, kWindowSize.y); }

    void Open(int width, int height) {
        if (!HasDisplay()) {
            return;
        }
        GameManager::ResetInstanceForTests();
        OpenWindow("Tiravel (test)", WindowSize{width, height});
        if (HasFatalFailure()) {
            return;
        }
        GameObject* choices = engine.Find(LoginSplash::kCanvas);
        ASSERT_NE(choices, nullptr);
        ClickAt(choices->Find(LoginSplash::kOfflineButton)->WorldPosition());
        Frames(3);
    }

    void TearDown() override {
        CloseWindow();
        GameManager::ResetInstanceForTests();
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
};

}  // namespace tiravel::sdl::testing
