#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "app/EmbeddedServer.h"
#include "app/OnlineServices.h"
#include "app/SocialLoginDialog.h"
#include "app/WindowApp.h"
#include "core/GameManager.h"
#include "online/BackendManager.h"
#include "platform/Engine.h"
#include "platform/ScrollList.h"
#include "platform/Widgets.h"
#include "platform/sdl/SdlPictureDecoder.h"
#include "platform/sdl/WindowDriver.h"
#include "scenes/LoginSplash.h"
#include "scenes/MenuScene.h"
#include "tests/platform/sdl/SdlTestEnvironment.h"

namespace tiravel::sdl {
namespace {

using namespace std::chrono_literals;

struct WindowSize {
    int width;
    int height;
};

std::filesystem::path FreshFolder() {
    const auto folder =
        std::filesystem::temp_directory_path() /
        ("tiravel-login-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    return folder;
}

// The sign-in scene in a real window against a real local server, driven through the window's event queue.
class LoginSplashWindow : public ::testing::TestWithParam<WindowSize> {
  protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            if (std::getenv("CI") != nullptr) {
                FAIL() << "no X display: run the tests through scripts/with-xvfb";
            }
            GTEST_SKIP() << "no X display (scripts/with-xvfb provides one)";
        }
        GameManager::ResetInstanceForTests();
        BackendManager::BackendId.clear();
        folder_ = FreshFolder();
        server.emplace(EmbeddedServer::Options{0, folder_ / "server", folder_ / "run" / "instance.json"});
        Connect(*net::ParseServerAddress("ws://127.0.0.1:" + std::to_string(server->Port())).address);
    }

    void Connect(const net::ServerAddress& address) {
        online.emplace(engine, address, secrets, pictures);
        socialDialog.emplace(engine);
        engine.services().socialLoginPrompt = &*socialDialog;
        WindowOptions options;
        options.title = "Tiravel (sign-in test)";
        options.width = GetParam().width;
        options.height = GetParam().height;
        options.renderDriver = "software";
        options.vsync = false;
        options.silentAudio = true;
        options.fixedFrameSeconds = 1.0 / 20;
        options.picturesFolder = testing::ScreenshotFolder() / "shared";
        window.emplace(engine, options);
        ASSERT_TRUE(window->ok()) << window->error();
        game.emplace(engine, *window);
        game->Start();
        Frames(3);
    }

    void TearDown() override {
        game.reset();
        window.reset();
        engine.services().socialLoginPrompt = nullptr;
        socialDialog.reset();
        online.reset();
        server.reset();
        GameManager::ResetInstanceForTests();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            window->Frame();
        }
    }

    // Frames (and real time, for the network) until `done` holds; false after `limit`.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            window->Frame();
            std::this_thread::sleep_for(2ms);
        }
        Frames(2);
        return true;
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

    void Click(const GameObject& object) {
        const Vec2 at = window->ToWindow(object.WorldPosition());
        PushMouse(SDL_MOUSEBUTTONDOWN, at);
        Frames(1);
        PushMouse(SDL_MOUSEBUTTONUP, at);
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

    GameObject& Part(std::string_view path) {
        GameObject* canvas = engine.Find(LoginSplash::kCanvas);
        GameObject* part = canvas ? canvas->Find(path) : nullptr;
        EXPECT_NE(part, nullptr) << path;
        return *part;
    }
    bool Shown(std::string_view path) {
        GameObject* canvas = engine.Find(LoginSplash::kCanvas);
        GameObject* part = canvas ? canvas->Find(path) : nullptr;
        return part != nullptr && part->activeInHierarchy();
    }
    std::string TextOf(std::string_view path) { return Part(path).GetComponent<Text>()->text; }
    GameObject& DialogPart(const char* path) {
        return *engine.Find(SocialLoginDialog::kObjectName)->Find(path);
    }

    void Screenshot(const std::string& name) {
        Frames(2);
        ASSERT_TRUE(window->SaveScreenshot(testing::ScreenshotFolder() /
                                           (name + "-" + std::to_string(GetParam().width) + "x" +
                                            std::to_string(GetParam().height) + ".png")));
    }

    bool InMenu() { return engine.scenes().activeSceneName() == MenuScene::kName; }

    Engine engine{EngineOptions{{}, 5}};
    MemoryCredentialStore secrets;
    SdlPictureDecoder pictures;
    std::optional<EmbeddedServer> server;
    std::optional<OnlineServices> online;
    std::optional<SocialLoginDialog> socialDialog;
    std::optional<WindowDriver> window;
    std::optional<WindowGame> game;

  private:
    std::filesystem::path folder_;
};

TEST_P(LoginSplashWindow, AGuestGoesFromTheChoicesThroughTheLoadingScreenToTheMenu) {
    ASSERT_TRUE(Shown(LoginSplash::kChoices)) << "a first start offers the sign-in choices";
    EXPECT_FALSE(Shown(LoginSplash::kSplash));
    EXPECT_EQ(TextOf("LoginCanvas/GuestLoginButton/Coins"), "2000");
    EXPECT_EQ(TextOf("LoginCanvas/FbLoginButton/Coins"), "20000");
    Screenshot("login-choices");

    Click(Part(LoginSplash::kGuestButton));
    ASSERT_TRUE(RunUntil([&] { return Shown(LoginSplash::kSplash) || InMenu(); }));
    if (!InMenu()) {
        Screenshot("login-loading");
    }
    ASSERT_TRUE(RunUntil([&] { return InMenu(); })) << "the menu opens once the lobby is reached";
    Screenshot("login-guest-menu");
    const GameManager& game = GameManager::Instance();
    EXPECT_EQ(BackendManager::BackendId.size(), 16u);
    EXPECT_EQ(game.myPlayerData.GetCoins(), 2000);
    EXPECT_EQ(game.nameMy.rfind("Guest", 0), 0u) << game.nameMy;
    EXPECT_EQ(engine.settings().GetString("LoggedType"), "Guest");
}

TEST_P(LoginSplashWindow, TheEmailRegistrationAndRecoveryPanelsOpenAndSayWhatWentWrong) {
    Click(Part(LoginSplash::kEmailButton));
    ASSERT_TRUE(Shown(LoginSplash::kLoginDialog));
    EXPECT_FALSE(Shown(LoginSplash::kChoices));
    Type(Part(LoginSplash::kLoginEmail), "nobody@example.org");
    Type(Part(LoginSplash::kLoginPassword), "not-the-password");
    Screenshot("login-email");
    Click(Part(LoginSplash::kLoginConfirm));
    ASSERT_TRUE(RunUntil([&] { return Shown(LoginSplash::kLoginInvalid); }));
    Screenshot("login-email-refused");

    Click(Part(LoginSplash::kLoginClose));
    ASSERT_TRUE(Shown(LoginSplash::kChoices));
    EXPECT_EQ(Part(LoginSplash::kLoginEmail).GetComponent<InputField>()->text(), "")
        << "closing clears the form";

    Click(Part(LoginSplash::kRegisterButton));
    ASSERT_TRUE(Shown(LoginSplash::kRegisterDialog));
    Type(Part(LoginSplash::kRegisterEmail), "Ann@example.org");
    Type(Part(LoginSplash::kRegisterPassword), "secret12");
    Type(Part(LoginSplash::kRegisterNickname), "Ann");
    Click(Part(LoginSplash::kRegisterConfirm));
    ASSERT_TRUE(Shown(LoginSplash::kRegisterInvalid));
    EXPECT_EQ(TextOf(LoginSplash::kRegisterInvalid), "Invalid input specified");
    Screenshot("login-register-refused");
    Click(Part(LoginSplash::kRegisterClose));

    Click(Part(LoginSplash::kEmailButton));
    Click(Part(LoginSplash::kLoginForgot));
    ASSERT_TRUE(Shown(LoginSplash::kForgetDialog));
    EXPECT_FALSE(Shown(LoginSplash::kLoginDialog));
    Type(Part(LoginSplash::kForgetEmail), "nobody@example.org");
    Click(Part(LoginSplash::kForgetConfirm));
    ASSERT_TRUE(RunUntil([&] { return Shown(LoginSplash::kForgetInformation); }));
    EXPECT_EQ(TextOf(LoginSplash::kForgetInformation), "Account with specified email doesn't exist");
    Screenshot("login-recovery");
    Click(Part(LoginSplash::kForgetClose));
    EXPECT_TRUE(Shown(LoginSplash::kChoices));
}

TEST_P(LoginSplashWindow, TheSocialLoginShowsTheProvidersDialogOverThePausedGame) {
    Click(Part(LoginSplash::kSocialButton));
    ASSERT_NE(engine.Find(SocialLoginDialog::kObjectName), nullptr) << "the provider's dialog opens";
    EXPECT_EQ(engine.clock().timeScale(), 0.0) << "the game is paused while the dialog covers it";
    Type(DialogPart(SocialLoginDialog::kIdentity), "1002");
    Type(DialogPart(SocialLoginDialog::kPassword), "wrong-password");
    Click(DialogPart(SocialLoginDialog::kLogIn));
    ASSERT_TRUE(RunUntil([&] {
        GameObject* dialog = engine.Find(SocialLoginDialog::kObjectName);
        return dialog != nullptr && dialog->Find(SocialLoginDialog::kProblem)->activeInHierarchy();
    })) << "a wrong password asks again";
    Screenshot("login-social-dialog");

    Type(DialogPart(SocialLoginDialog::kIdentity), "1002");
    Type(DialogPart(SocialLoginDialog::kPassword), "ben-1002");
    Click(DialogPart(SocialLoginDialog::kLogIn));
    EXPECT_EQ(engine.clock().timeScale(), 1.0);
    ASSERT_TRUE(RunUntil([&] { return InMenu(); }));
    EXPECT_EQ(GameManager::Instance().nameMy, "Ben Okafor");
    EXPECT_EQ(GameManager::Instance().myPlayerData.GetCoins(), 20000);
    EXPECT_EQ(engine.settings().GetString("LoggedType"), "Facebook");
}

// After a social sign-in the friends window shows the social friends who do not play yet, each with its
// picture, the invite reward and INVITE.
TEST_P(LoginSplashWindow, ASocialSignInShowsTheSocialFriendsToInviteInTheFriendsWindow) {
    Click(Part(LoginSplash::kSocialButton));
    Type(DialogPart(SocialLoginDialog::kIdentity), "1002");
    Type(DialogPart(SocialLoginDialog::kPassword), "ben-1002");
    Click(DialogPart(SocialLoginDialog::kLogIn));
    ASSERT_TRUE(RunUntil([&] { return InMenu(); }));

    GameObject& menu = *engine.Find(MenuScene::kCanvas);
    Click(*menu.Find(MenuScene::kFriendsButton));
    GameObject& content = menu.Find(MenuScene::kFriendsList)->GetComponent<ScrollList>()->content();
    const auto loaded = [&] {
        if (content.childCount() != 3) {
            return false;
        }
        for (std::size_t i = 0; i < content.childCount(); ++i) {
            if (content.GetChild(i).Find("Avatar/FriendAvatar")->GetComponent<Image>()->sprite.pixels ==
                nullptr) {
                return false;
            }
        }
        return true;
    };
    // Ben's friends in the seed: Alexandra, Chloe and Farid.
    ASSERT_TRUE(RunUntil(loaded)) << "the invitable friends and their pictures load by themselves";
    EXPECT_EQ(content.GetChild(1).Find("FriendName")->GetComponent<Text>()->text, "Chloe Martin");
    EXPECT_EQ(content.GetChild(1).Find("InviteReward")->GetComponent<Text>()->text, "Earn 250 coins");
    Frames(10);  // the window's opening animation
    Screenshot("menu-friends-social");
}

INSTANTIATE_TEST_SUITE_P(Sizes, LoginSplashWindow,
                         ::testing::Values(WindowSize{540, 960}, WindowSize{360, 640}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace tiravel::sdl
