// The sign-in scene headless, with the real clients, against a tiravel-server process: the paths that go
// on past the first sign-in (recovery, linking, stored credentials that stopped working).
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "app/EmbeddedServer.h"
#include "app/OnlineServices.h"
#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "online/BackendManager.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"
#include "platform/ScrollList.h"
#include "platform/Widgets.h"
#include "platform/sdl/SdlPictureDecoder.h"
#include "platform/services/SocialLoginPrompt.h"
#include "scenes/GameScene.h"
#include "scenes/LoginSplash.h"
#include "scenes/MenuScene.h"
#include "social/FacebookFriendsMenu.h"
#include "social/FacebookManager.h"
#include "tests/app/ServerSceneFixture.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/server/WebSocketTestClient.h"

namespace tiravel {
namespace {

using namespace std::chrono_literals;

// The provider's dialog of a test: answers with what the test set, then nothing.
class ScriptedPrompt : public ISocialLoginPrompt {
  public:
    // Answers within the call itself, without waiting for a frame. Hiding and showing the game
    // again plays the part of a dialog that covers it for a while.
    void Ask(const std::string& problem, std::function<void(bool)> onHideGame,
             std::function<void(std::optional<SocialCredentials>)> onAnswer) override {
        problems.push_back(problem);
        onHideGame(false);
        onHideGame(true);
        // `next` is emptied before the callback runs, so one set of credentials serves one
        // question. Should the login be refused and the dialog ask again, it gets no answer, which
        // keeps a wrong password from being tried endlessly.
        onAnswer(std::exchange(next, std::nullopt));
    }
    std::optional<SocialCredentials> next;
    std::vector<std::string> problems;
};

class SignInScene : public testing::ServerSceneTest {
  protected:
    SignInScene() : ServerSceneTest(9) {}

    // The base builds the online services and registers the scenes first; the prompt is in place
    // before a scene is opened.
    void SetUp() override {
        ServerSceneTest::SetUp();
        engine.services().socialLoginPrompt = &prompt;
    }
    // The prompt is a member of this class and is destroyed before the engine in the base, so the
    // engine's pointer to it is cleared first.
    void TearDown() override {
        engine.services().socialLoginPrompt = nullptr;
        ServerSceneTest::TearDown();
    }

    // The step lets the requested scene come up before its parts are looked for.
    void Open() {
        engine.scenes().LoadScene(LoginSplash::kName);
        driver.StepOnce();
    }

    // Looks the part up from the sign-in canvas on each call, so nothing is held across a scene
    // change. It works only while that scene is loaded; tests search the menu's own canvas once
    // they are there.
    GameObject& Part(std::string_view path) {
        GameObject* part = engine.Find(LoginSplash::kCanvas)->Find(path);
        EXPECT_NE(part, nullptr) << path;
        return *part;
    }
    // A part counts as shown only when its parents are active too, so a field inside a closed
    // dialog is hidden.
    bool Shown(std::string_view path) { return Part(path).activeInHierarchy(); }
    // Clicks at the part's place on the screen instead of calling its handler; the step then lets
    // the game act on the click.
    void Press(std::string_view path) {
        driver.Click(Part(path).WorldPosition());
        driver.StepOnce();
    }
    // The click and step come first because Type names no target: the text goes to the field that
    // has the focus. Clearing the field before typing keeps a prefilled value from being joined to
    // the new text.
    void Fill(std::string_view path, const std::string& text) {
        driver.Click(Part(path).WorldPosition());
        driver.StepOnce();
        Part(path).GetComponent<InputField>()->SetText("");
        driver.Type(text);
        driver.StepOnce();
    }
    std::string FieldText(std::string_view path) { return Part(path).GetComponent<InputField>()->text(); }
    bool InMenu() { return engine.scenes().activeSceneName() == MenuScene::kName; }

    // Expects the sign-in buttons to be on screen, and returns without waiting for the answer; the
    // caller waits for the menu or an error.
    void SignInWithEmail(const std::string& email, const std::string& password) {
        Press(LoginSplash::kEmailButton);
        Fill(LoginSplash::kLoginEmail, email);
        Fill(LoginSplash::kLoginPassword, password);
        Press(LoginSplash::kLoginConfirm);
    }

    // Returns once the menu is up, with the new account signed in. The tests build on this: its id
    // is in BackendId and its credentials are stored on the device.
    void Register(const std::string& email, const std::string& password, const std::string& nickname) {
        Open();
        Press(LoginSplash::kRegisterButton);
        Fill(LoginSplash::kRegisterEmail, email);
        Fill(LoginSplash::kRegisterPassword, password);
        Fill(LoginSplash::kRegisterNickname, nickname);
        Press(LoginSplash::kRegisterConfirm);
        ASSERT_TRUE(RunUntil([&] { return InMenu(); }));
    }

    // The reset link of the newest recovery mail in the server's outbox, as a target on the server.
    std::string RecoveryTarget() const {
        std::string target;
        for (const auto& mail : std::filesystem::directory_iterator(folder.Path() / "outbox")) {
            std::ifstream in(mail.path());
            std::stringstream text;
            text << in.rdbuf();
            std::smatch found;
            // Kept in a named string because the match refers to its characters and must not
            // outlive them.
            const std::string body = text.str();
            // The group leaves out scheme, host and port and runs to the end of the line, so it
            // can be requested from the server directly. If no mail matches, the result stays
            // empty.
            if (std::regex_search(
                    body, found, std::regex(R"(http://127\.0\.0\.1:\d+(/reset-password\?token=[^\r\n]+))"))) {
                target = found[1];
            }
        }
        return target;
    }

    // The signed-in player's record as the server keeps it.
    UserDataMap ServerRecord() {
        // Turns the asynchronous request into a plain return value by stepping the game until an
        // answer is in. A failure also fills the record, with an empty map, so an error ends the
        // wait at once instead of running into the time limit.
        std::optional<UserDataMap> record;
        engine.services().backend->GetUserData(
            BackendManager::BackendId, [&](const UserDataMap& data) { record = data; },
            [&](const BackendError&) { record = UserDataMap{}; });
        EXPECT_TRUE(RunUntil([&] { return record.has_value(); }));
        return record.value_or(UserDataMap{});
    }

    // The program closed and started again on this device: its settings and protected secrets stay, the
    // clients (and the social client's token) are new.
    void StartAgain() {
        engine.DestroyAllObjects();
        driver.StepOnce();
        GameManager::ResetInstanceForTests();
        BackendManager::BackendId.clear();
        online.reset();
        online.emplace(engine,
                       *net::ParseServerAddress("ws://127.0.0.1:" + std::to_string(server.Port())).address,
                       secrets, pictures);
        Open();
    }

    ScriptedPrompt prompt;
};

// A social player signs in at the next start without typing again, on the token the device kept.
TEST_F(SignInScene, ASocialPlayerIsSignedInAgainAtTheNextStartWithoutTheDialog) {
    Open();
    prompt.next = SocialCredentials{"1003", "chloe-1003"};
    Press(LoginSplash::kSocialButton);
    ASSERT_TRUE(RunUntil([&] { return InMenu(); }));
    const std::string account = BackendManager::BackendId;

    // The network's square picture sits in the round frame: its corners are transparent, its middle not.
    ASSERT_TRUE(RunUntil([] { return GameManager::Instance().avatarMy.pixels != nullptr; }));
    const PixelImage& picture = *GameManager::Instance().avatarMy.pixels;
    const auto alphaAt = [&](int x, int y) {
        return picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4 + 3];
    };
    EXPECT_EQ(alphaAt(0, 0), 0);
    EXPECT_EQ(alphaAt(picture.width / 2, picture.height / 2), 255);

    StartAgain();
    ASSERT_TRUE(RunUntil([&] { return InMenu(); })) << "the kept token signs in";
    EXPECT_EQ(prompt.problems.size(), 1U) << "the dialog was not asked again";
    EXPECT_EQ(BackendManager::BackendId, account);
}

// Cancelling the social dialog of the automatic sign-in goes back to the choices of the sign-in screen.
TEST_F(SignInScene, CancellingTheSocialDialogAtStartShowsTheSignInChoices) {
    Open();
    prompt.next = SocialCredentials{"1003", "chloe-1003"};
    Press(LoginSplash::kSocialButton);
    ASSERT_TRUE(RunUntil([&] { return InMenu(); }));
    // No token kept, as after an expired one.
    engine.services().credentials->Erase(FacebookManager::kKeptTokenSecret);

    StartAgain();  // the dialog asks, and the player cancels
    driver.StepOnce();
    EXPECT_EQ(prompt.problems.size(), 2U);
    EXPECT_FALSE(Shown(LoginSplash::kSplash)) << "no wait for a sign-in that is not coming";
    EXPECT_TRUE(Shown(LoginSplash::kSocialButton)) << "the sign-in choices are back";
    EXPECT_TRUE(Part(LoginSplash::kSocialButton).GetComponent<Button>()->interactable);
}

TEST_F(SignInScene, RecoveryMailsALinkWhoseNewPasswordSignsIn) {
    Register("cara@example.org", "old-password", "Cara");
    // Copied now, because BackendId is static and changes with the next sign-in.
    const std::string playerId = BackendManager::BackendId;

    // Forgets how this device signed in; otherwise opening the scene would sign in by itself and
    // the form would not be needed.
    engine.settings().DeleteAll();
    Open();
    Press(LoginSplash::kEmailButton);
    Press(LoginSplash::kLoginForgot);
    Fill(LoginSplash::kForgetEmail, "cara@example.org");
    Press(LoginSplash::kForgetConfirm);
    ASSERT_TRUE(RunUntil([&] { return Shown(LoginSplash::kForgetInformation); }));
    EXPECT_EQ(Part(LoginSplash::kForgetInformation).GetComponent<Text>()->text,
              "Email sent to your address. Check your inbox");

    const std::string target = RecoveryTarget();
    ASSERT_FALSE(target.empty()) << "a mail with its link is in the outbox";
    EXPECT_EQ(server::testing::HttpGet(server.Port(), target).status, 200);
    // The 6 is the length of "token=": in "/reset-password?token=abc" it is found at 16, so the
    // token begins at 22.
    const std::string token = target.substr(target.find("token=") + 6);
    // The form carries the new password twice, as the password and its confirmation.
    EXPECT_EQ(server::testing::HttpPostForm(server.Port(), "/reset-password",
                                            "token=" + token + "&password=new-password&confirm=new-password")
                  .status,
              200);

    Press(LoginSplash::kForgetClose);
    SignInWithEmail("cara@example.org", "new-password");
    ASSERT_TRUE(RunUntil([&] { return InMenu(); }));
    // The same id shows that recovery changed the password of the old account and did not make a
    // new one.
    EXPECT_EQ(BackendManager::BackendId, playerId);
}

TEST_F(SignInScene, StoredEmailCredentialsThatFailOpenTheFilledFormAndTheTypedOnesReplaceThem) {
    Register("dora@example.org", "first-password", "Dora");
    // The password was changed elsewhere: what this device keeps no longer works.
    ASSERT_TRUE(engine.services().credentials->Store(BackendManager::kEmailPasswordSecret, "stale-password"));

    // The next start: the sign-in scene anew, which signs in by the stored "LoggedType".
    GameManager::Instance().backendManager->switchUser();
    driver.StepOnce();
    // Nothing was pressed since the switch, so this message comes from the automatic try with the
    // stale password.
    ASSERT_TRUE(RunUntil([&] { return Shown(LoginSplash::kLoginInvalid); }));
    EXPECT_TRUE(Shown(LoginSplash::kLoginDialog));
    EXPECT_FALSE(Shown(LoginSplash::kSplash));
    // The address is filled in from the device, which is why only the password is typed below.
    EXPECT_EQ(FieldText(LoginSplash::kLoginEmail), "dora@example.org");

    Fill(LoginSplash::kLoginPassword, "first-password");
    Press(LoginSplash::kLoginConfirm);
    ASSERT_TRUE(RunUntil([&] { return InMenu(); }));
    // The typed password has replaced the stale one, so the next automatic sign-in can work.
    EXPECT_EQ(engine.services().credentials->Load(BackendManager::kEmailPasswordSecret), "first-password");
    EXPECT_EQ(GameManager::Instance().nameMy, "Dora");
}

TEST_F(SignInScene, LinkingTheSocialAccountTakesItsNameAndPictureAndOnlyThenStoresHowToSignIn) {
    Open();
    Press(LoginSplash::kGuestButton);
    ASSERT_TRUE(RunUntil([&] { return InMenu(); }));
    const std::string guest = BackendManager::BackendId;
    ASSERT_EQ(GameManager::Instance().myPlayerData.GetCoins(), 2000);

    FacebookManager* facebook = GameManager::Instance().facebookManager.Get();
    ASSERT_NE(facebook, nullptr) << "the social controller outlives the sign-in scene";
    prompt.next = SocialCredentials{"1003", "chloe-1003"};
    facebook->FBLinkAccount();
    ASSERT_TRUE(
        RunUntil([&] { return engine.settings().GetString(SettingsKeys::LoggedType) == "Facebook"; }));
    RunUntil([] { return false; }, 300ms);
    const UserDataMap record = ServerRecord();
    EXPECT_EQ(BackendManager::BackendId, guest) << "the same account, now linked";
    // The server pays the link bonus, and the record takes its answer.
    EXPECT_EQ(record.at("Coins").value, "17000");
    EXPECT_EQ(GameManager::Instance().myPlayerData.GetCoins(), 17000);
    EXPECT_EQ(record.at("AvatarIndex").value, "fb");
    EXPECT_EQ(record.at("PlayerName").value, "Chloe Martin");
    EXPECT_EQ(record.at("FacebookID").value, "1003");
    // The menu's avatar shows the social picture at once, not a blank square until the next start.
    const Image& avatar = *engine.Find(MenuScene::kCanvas)
                               ->Find(std::string(MenuScene::kAvatarButton) + "/Picture")
                               ->GetComponent<Image>();
    ASSERT_TRUE(RunUntil([&] { return avatar.sprite.pixels != nullptr; }));
    EXPECT_EQ(avatar.sprite, GameManager::Instance().facebookAvatar);

    GameManager::Instance().backendManager->LinkFacebookAccount();
    RunUntil([] { return false; }, 300ms);
    EXPECT_EQ(ServerRecord().at("Coins").value, "17000") << "the bonus is paid once";
    EXPECT_EQ(GameManager::Instance().myPlayerData.GetCoins(), 17000);
}

// After a social sign-in the friends window lists, by itself, the social friends who have no game account
// yet, with their pictures; a game request to one of them earns the invite reward, which the server pays
// once per invited friend.
TEST_F(SignInScene, ASocialSignInListsTheSocialFriendsToInviteAndTheInviteIsRewardedOncePerFriend) {
    Open();
    prompt.next = SocialCredentials{"1003", "chloe-1003"};
    Press(LoginSplash::kSocialButton);
    ASSERT_TRUE(RunUntil([&] { return InMenu(); }));
    // The starting amount, against which both rewards below are measured.
    const int coins = GameManager::Instance().myPlayerData.GetCoins();
    ASSERT_EQ(coins, StaticStrings::initCoinsCountFacebook);

    GameObject& menu = *engine.Find(MenuScene::kCanvas);
    driver.Click(menu.Find(MenuScene::kFriendsButton)->WorldPosition());
    GameObject& content = menu.Find(MenuScene::kFriendsList)->GetComponent<ScrollList>()->content();
    // Reads the names as shown, in list order, and passes over inactive children. It runs again on
    // each call, so it can be polled while the list loads.
    const auto rowNames = [&] {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < content.childCount(); ++i) {
            if (content.GetChild(i).activeSelf()) {
                names.push_back(content.GetChild(i).Find("FriendName")->GetComponent<Text>()->text);
            }
        }
        return names;
    };
    // Chloe's friends in the seed: Alexandra, Ben and Grace, none of whom plays yet.
    ASSERT_TRUE(RunUntil([&] { return rowNames().size() == 3; }))
        << "the invitable friends load by themselves";
    // Longer names are cut to 12 characters and three dots: "Alexandra Smith" becomes "Alexandra
    // Sm...", while the 10 characters of "Ben Okafor" fit.
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Alexandra Sm...", "Ben Okafor", "Grace Lindqv..."}));
    EXPECT_FALSE(menu.Find(MenuScene::kFriendsMessage)->activeSelf()) << "the list is not empty after all";
    // The window has already loaded the list by itself; this second load must find the friends
    // there and leave three rows.
    GameManager::Instance().facebookManager->getFacebookInvitableFriends();
    RunUntil([] { return false; }, 300ms);
    EXPECT_EQ(rowNames().size(), 3U) << "a second load of the list adds nobody twice";
    // Index 2 is Grace because the order of the rows was checked above.
    GameObject& grace = content.GetChild(2);
    // Fetches the sprite anew on each call, since it has no pixels until the download is done.
    const auto picture = [&] { return grace.Find("Avatar/FriendAvatar")->GetComponent<Image>()->sprite; };
    ASSERT_TRUE(RunUntil([&] { return picture().pixels != nullptr; }))
        << "the friend's picture is downloaded";
    EXPECT_EQ(picture().pixels->width, 100);
    EXPECT_EQ(grace.Find("InviteReward")->GetComponent<Text>()->text, "Earn 250 coins");

    // Presses the same button both times, so the second invitation differs from the first only in
    // being a repeat.
    const auto invite = [&] {
        driver.Click(grace.Find("InviteFriendButton")->WorldPosition());
        driver.StepOnce();
    };
    invite();
    ASSERT_TRUE(RunUntil([&] { return GameManager::Instance().myPlayerData.GetCoins() == coins + 250; }));
    invite();
    // A refused reward gives no change to wait for, so the game runs for a fixed time before both
    // amounts are checked.
    RunUntil([] { return false; }, 300ms);
    EXPECT_EQ(ServerRecord().at("Coins").value, std::to_string(coins + 250))
        << "the same friend earns nothing more";
    EXPECT_EQ(GameManager::Instance().myPlayerData.GetCoins(), coins + 250);
}

TEST_F(SignInScene, ARefusedSocialLoginKeepsTheStoredWayOfSigningIn) {
    Open();
    Press(LoginSplash::kGuestButton);
    ASSERT_TRUE(RunUntil([&] { return InMenu(); }));
    FacebookManager* facebook = GameManager::Instance().facebookManager.Get();
    prompt.next = SocialCredentials{"1003", "not-chloes-password"};
    facebook->FBLinkAccount();
    // The first question takes the wrong password; the second carries the refusal and gets no
    // answer, as the prompt has nothing left. Waiting for two entries thus waits for the server's
    // refusal.
    ASSERT_TRUE(RunUntil([&] { return prompt.problems.size() == 2; })) << "the dialog asks again, saying why";
    EXPECT_EQ(prompt.problems.back(), FacebookManager::kRefusedLogin);
    // The login was refused, so the next start still signs in as the guest.
    EXPECT_EQ(engine.settings().GetString(SettingsKeys::LoggedType), "Guest");
}

}  // namespace
}  // namespace tiravel

namespace tiravel {
namespace {

// The local server of a window, as a second window of the same user finds it.
TEST(EmbeddedServerInstance, ASecondWindowUsesTheServerOnlyWhenItProvesTheAnnouncedSecret) {
    net::testing::ScratchFolder folder;
    const auto instance = folder.Path() / "run" / "embedded-server.json";
    EmbeddedServer hosting(EmbeddedServer::Options{0, folder.Path() / "server", instance});
    // The hosting server runs in this same process, but it is found through the announcement file
    // alone, as another window would find it.
    EXPECT_EQ(EmbeddedServer::FindRunning(instance), hosting.Port());
    // Masked to the permission bits and compared exactly: the owner may read and write, and nobody
    // else has access to the secret.
    EXPECT_EQ(std::filesystem::status(instance).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A program that answers on the port but never saw the secret is not taken for the server.
    const auto forged = folder.Path() / "forged.json";
    // The port is the real one, so a server does answer there and the wrong secret is the sole
    // difference.
    std::ofstream(forged) << nlohmann::json{{"port", hosting.Port()}, {"secret", "guessed"}}.dump();
    // Gives the file the same permissions as a real announcement, so that it is not turned down
    // for those instead.
    std::filesystem::permissions(forged,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_FALSE(EmbeddedServer::FindRunning(forged));
    // Nor is an announcement others could have written.
    std::filesystem::copy_file(instance, folder.Path() / "open.json");
    // The copy holds the true port and secret. Adding write access for others is the one thing
    // that makes it unacceptable.
    std::filesystem::permissions(folder.Path() / "open.json", std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::add);
    EXPECT_FALSE(EmbeddedServer::FindRunning(folder.Path() / "open.json"));
}

TEST(EmbeddedServerInstance, IsGoneWithItsWindow) {
    net::testing::ScratchFolder folder;
    const auto instance = folder.Path() / "run" / "embedded-server.json";
    { EmbeddedServer hosting(EmbeddedServer::Options{0, folder.Path() / "server", instance}); }
    // The server was destroyed at the closing brace above and took its announcement along.
    // Searching for a missing file gives an empty result instead of an exception.
    EXPECT_FALSE(std::filesystem::exists(instance));
    EXPECT_FALSE(EmbeddedServer::FindRunning(instance));
}

}  // namespace
}  // namespace tiravel
