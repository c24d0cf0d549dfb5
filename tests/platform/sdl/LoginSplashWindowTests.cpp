/*
 * Plays the sign-in screen as a user would, with clicks and typed text in a real window, and
 * checks the panels shown, the player's data and the saved login type. SetUp starts the server,
 * connects, installs the social dialog and opens the window; the tests then click and let RunUntil
 * step frames until the server's answer shows on the screen. The suites are parametrised by window
 * size, so each test runs once for every phone size, and a derived fixture repeats the start with
 * French saved as the language.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "app/SocialLoginDialog.h"
#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "online/BackendManager.h"
#include "platform/ScrollList.h"
#include "platform/Widgets.h"
#include "scenes/LoginSplash.h"
#include "tests/platform/sdl/ServerWindowFixture.h"

namespace tiravel::sdl {
namespace {

using namespace std::chrono_literals;
using testing::WindowSize;

// The sign-in scene in a real window against a real local server, driven through the window's event queue.
class LoginSplashWindow : public testing::ServerWindowTest {
  protected:
    LoginSplashWindow() : ServerWindowTest(5) {}

    // The dialog is registered as a service before the window opens, so it is in place for the
    // first click. TearDown runs even after the early return, so what it undoes must tolerate
    // never having been set up.
    void SetUp() override {
        if (!HasDisplay()) {
            return;
        }
        StartServer("tiravel-login-", std::filesystem::path("run") / "instance.json");
        ConnectToServer();
        socialDialog.emplace(engine);
        engine.services().socialLoginPrompt = &*socialDialog;
        OpenWindow("Tiravel (sign-in test)", GetParam());
    }

    // The window closes while the dialog and the server still exist. The service pointer is
    // cleared before the dialog it points to is destroyed, so it never dangles.
    void TearDown() override {
        CloseWindow();
        engine.services().socialLoginPrompt = nullptr;
        socialDialog.reset();
        StopServer();
    }

    // Frames (and real time, for the network) until `done` holds; false after `limit`.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
        // A steady clock, so that a change of the system time neither shortens nor stretches the
        // limit.
        const auto end = std::chrono::steady_clock::now() + limit;
        // The condition is tested before the time, so one that holds already returns true even
        // with a limit of zero.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            window->Frame();
            // Frames alone could pass faster than the network answers; the pause gives its reply
            // real time to arrive.
            std::this_thread::sleep_for(2ms);
        }
        // Two more frames run after `done` held, so the checks that follow see a slightly later
        // state than `done` did.
        Frames(2);
        return true;
    }

    GameObject& Part(std::string_view path) { return CanvasPart(LoginSplash::kCanvas, path); }
    bool Shown(std::string_view path) { return CanvasShows(LoginSplash::kCanvas, path); }
    std::string TextOf(std::string_view path) { return Part(path).GetComponent<Text>()->text; }
    // Both lookups are dereferenced at once, so the dialog must be open and the path must exist. A
    // test that cannot be sure of this has to search for the dialog itself.
    GameObject& DialogPart(const char* path) {
        return *engine.Find(SocialLoginDialog::kObjectName)->Find(path);
    }

    // Optional, so that SetUp can build it on the engine and TearDown can destroy it at a chosen
    // point. The engine's services hold a pointer to the object inside.
    std::optional<SocialLoginDialog> socialDialog;
};

TEST_P(LoginSplashWindow, AGuestGoesFromTheChoicesThroughTheLoadingScreenToTheMenu) {
    ASSERT_TRUE(Shown(LoginSplash::kChoices)) << "a first start offers the sign-in choices";
    EXPECT_FALSE(Shown(LoginSplash::kSplash));
    EXPECT_EQ(TextOf("LoginCanvas/GuestLoginButton/Coins"), "2000");
    EXPECT_EQ(TextOf("LoginCanvas/FbLoginButton/Coins"), "20000");
    Screenshot("login-choices");

    Click(Part(LoginSplash::kGuestButton));
    // The menu is accepted as well, because a quick server may bring it up before the loading
    // screen is seen. For the same reason the screenshot below is taken only if the menu is not
    // there yet.
    ASSERT_TRUE(RunUntil([&] { return Shown(LoginSplash::kSplash) || InMenu(); }));
    if (!InMenu()) {
        Screenshot("login-loading");
    }
    ASSERT_TRUE(RunUntil([&] { return InMenu(); })) << "the menu opens once the lobby is reached";
    Screenshot("login-guest-menu");
    const GameManager& game = GameManager::Instance();
    EXPECT_EQ(BackendManager::BackendId.size(), 16u);
    // The same amount that the guest button promised.
    EXPECT_EQ(game.myPlayerData.GetCoins(), 2000);
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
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
    // The server has to refuse the password, so the message is awaited.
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
    // Checked right after the click, with no wait: the message must already be up, unlike the
    // refusal of a login above.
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
    // Whether the address has an account is known only to the server, so this answer is awaited
    // too.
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
    // The dialog is looked up again at each poll and may be missing for a while after the click,
    // hence the null check in place of DialogPart.
    ASSERT_TRUE(RunUntil([&] {
        GameObject* dialog = engine.Find(SocialLoginDialog::kObjectName);
        return dialog != nullptr && dialog->Find(SocialLoginDialog::kProblem)->activeInHierarchy();
    })) << "a wrong password asks again";
    Screenshot("login-social-dialog");
    EXPECT_EQ(DialogPart(SocialLoginDialog::kIdentity).GetComponent<InputField>()->text(), "1002")
        << "only the password is typed again";
    EXPECT_EQ(DialogPart(SocialLoginDialog::kPassword).GetComponent<InputField>()->text(), "");

    Type(DialogPart(SocialLoginDialog::kPassword), "ben-1002");
    Click(DialogPart(SocialLoginDialog::kLogIn));
    // Time runs again straight after the click, before the server has answered, so the game is not
    // held up during the sign-in.
    EXPECT_EQ(engine.clock().timeScale(), 1.0);
    ASSERT_TRUE(RunUntil([&] { return InMenu(); }));
    EXPECT_EQ(GameManager::Instance().nameMy, "Ben Okafor");
    // Again the amount shown on the sign-in button, ten times that of a guest.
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

    Click(MenuPart(MenuScene::kFriendsButton));
    GameObject& content = MenuPart(MenuScene::kFriendsList).GetComponent<ScrollList>()->content();
    // Holds only with exactly three rows whose pictures all have pixels. Rows can appear before
    // their pictures are loaded, so the count alone would let the test go on too early.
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
    // The middle of the three rows, counted from 0.
    EXPECT_EQ(content.GetChild(1).Find("FriendName")->GetComponent<Text>()->text, "Chloe Martin");
    EXPECT_EQ(content.GetChild(1).Find("InviteReward")->GetComponent<Text>()->text, "Earn 250 coins");
    Frames(10);  // the window's opening animation
    Screenshot("menu-friends-social");
}

// A player who chose French in an earlier run signs in on a French screen: login-fr-<panel>-<size>.png.
class FrenchLoginSplashWindow : public LoginSplashWindow {
  protected:
    // The language is saved before the base class opens the window, so the scene starts with it
    // and no text has to be switched later.
    void SetUp() override {
        engine.settings().SetInt(SettingsKeys::Language, 1);
        LoginSplashWindow::SetUp();
    }
};

TEST_P(FrenchLoginSplashWindow, EveryPanelOfTheSignInScreenIsInFrench) {
    EXPECT_EQ(TextOf("LoginCanvas/Title"), "Choisissez comment jouer");
    EXPECT_EQ(TextOf("LoginCanvas/GuestLoginButton/Label"), "JOUER EN INVITÉ");
    Screenshot("login-fr-choices");
    Click(Part(LoginSplash::kEmailButton));
    EXPECT_EQ(Part(LoginSplash::kLoginEmail).GetComponent<InputField>()->placeholder, "Adresse e-mail");
    Screenshot("login-fr-email");
    // The recovery panel is reached from the e-mail panel, and closing it leads back to the
    // choices, where the register button is. The order of these clicks therefore matters.
    Click(Part(LoginSplash::kLoginForgot));
    Screenshot("login-fr-recovery");
    Click(Part(LoginSplash::kForgetClose));
    Click(Part(LoginSplash::kRegisterButton));
    Screenshot("login-fr-register");
}

// The derived fixture is a suite of its own to GoogleTest, so the instantiation of its base below
// does not cover it.
INSTANTIATE_TEST_SUITE_P(Sizes, FrenchLoginSplashWindow, ::testing::ValuesIn(testing::kPhoneSizes),
                         testing::SizeTestName);

// Runs every test of the base fixture once for each phone size, with SizeTestName giving the
// suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Sizes, LoginSplashWindow, ::testing::ValuesIn(testing::kPhoneSizes),
                         testing::SizeTestName);

}  // namespace
}  // namespace tiravel::sdl
