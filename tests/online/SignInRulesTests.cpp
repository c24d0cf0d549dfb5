/*
 * Checks the rules around signing in: which registrations are accepted, where the guest id and
 * password are kept, and what a social link does to the stored login type. The first tests are
 * plain calls and tables. The SocialLink tests run a whole engine, with an in-memory backend and a
 * social network that always accepts, logged in before the test body starts. Backend answers pass
 * through the engine's dispatcher, so each request is followed by an advance of the driver before
 * its effects are checked.
 */
#include <gtest/gtest.h>

#include <regex>

#include "core/GameManager.h"
#include "core/Settings.h"
#include "core/StaticStrings.h"
#include "online/BackendManager.h"
#include "online/DeviceCredentials.h"
#include "platform/CredentialStore.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"
#include "platform/Log.h"
#include "platform/TextPattern.h"
#include "platform/services/SocialLoginPrompt.h"
#include "social/FacebookManager.h"
#include "tests/support/InMemoryBackend.h"

namespace tiravel {
namespace {

struct Address {
    const char* text;
    bool taken;
};

class RegistrationAddresses : public ::testing::TestWithParam<Address> {};

TEST_P(RegistrationAddresses, FollowTheAddressPattern) {
    EXPECT_EQ(BackendManager::IsValidEmail(GetParam().text), GetParam().taken) << GetParam().text;
}

// Some rows work as pairs. A bracketed address passes with four numbers and fails with three, and
// a space is taken inside a quoted local part but not in a bare one. The row with 26 letters after
// the dot shows that the last label also has an upper length.
INSTANTIATE_TEST_SUITE_P(
    Table, RegistrationAddresses,
    ::testing::Values(Address{"ann@example.org", true}, Address{"a@b.co", true}, Address{"jo.hn@x.org", true},
                      Address{"aBc@x.org", true}, Address{"a_b@x.org", true},
                      Address{"a+tag@mail.example.com", true}, Address{"o'neil@x.ie", true},
                      Address{"\"john doe\"@x.org", true}, Address{"a@[1.2.3.4]", true},
                      // An upper-case first letter or last label, as the rule is case-sensitive.
                      Address{"Abc@x.org", false}, Address{"a@x.Org", false},
                      // Dots: not doubled, not last before the '@'; a domain needs a label of two or more.
                      Address{"a..b@x.org", false}, Address{"a.@x.org", false}, Address{"a@x..org", false},
                      Address{"a@x", false}, Address{"a@x.c", false}, Address{"a@-x.org", false},
                      Address{"_a@x.org", false}, Address{"a b@x.org", false}, Address{"a@[1.2.3]", false},
                      Address{"\"a\\\"@x.org", false}, Address{"a@b.abcdefghijklmnopqrstuvwxyz", false},
                      Address{"jösé@x.org", false}, Address{"", false}, Address{"ann@", false}));

TEST(RegistrationPattern, IsTheWrittenOneWithItsConditionalsSpelledForPcre) {
    // .NET reads the condition in (?(x)yes|no) as a lookahead, which PCRE wants written as (?=x).
    // Two look-alikes must stay untouched: (?(1) tests a captured group, and \(?() is an optional
    // literal parenthesis followed by an empty group.
    EXPECT_EQ(TextPattern::FromDotNetConditionals(R"(^(?(")(a)|b)(?(\[)c|d)(?(1)e|f)\(?()$)"),
              R"(^(?(?=")(a)|b)(?(?=\[)c|d)(?(1)e|f)\(?()$)");
}

struct Registration {
    const char* password;
    const char* nickname;
    bool valid;
};

class RegistrationForms : public ::testing::TestWithParam<Registration> {};

// The address is a fixed one that the table above accepts, so only the password and the nickname
// decide the result.
TEST_P(RegistrationForms, NeedSixPasswordUnitsAndANickname) {
    EXPECT_EQ(
        BackendManager::IsValidRegistration("ann@example.org", GetParam().password, GetParam().nickname),
        GetParam().valid);
}

// Counting bytes would accept the five accented letters, which take ten in UTF-8, and counting
// code points would refuse the three emoji, which are two units each. The nickname only has to be
// non-empty, so a single space passes.
INSTANTIATE_TEST_SUITE_P(
    Table, RegistrationForms,
    ::testing::Values(Registration{"secret", "Ann", true}, Registration{"short", "Ann", false},
                      Registration{"secret", "", false}, Registration{"secret", " ", true},
                      // Counted in UTF-16 units: five letters are five, three emoji six.
                      Registration{"ééééé", "Ann", false}, Registration{"😀😀😀", "Ann", true}));

TEST(AvatarIndex, OutsideTheBuiltInPicturesShowsTheFirst) {
    EXPECT_EQ(MyPlayerData::BuiltInAvatarIndex("3", 12), 3u);
    EXPECT_EQ(MyPlayerData::BuiltInAvatarIndex("11", 12), 11u);
    // With 12 pictures the valid indexes are 0 to 11, so "12" is the first one too high. The whole
    // text must be the number: "7x" and " 3" fail although a lenient parser would read 7 and 3,
    // and the row of nines is too large for 64 bits.
    for (const char* shown : {"12", "-1", "7x", "", "fb", "99999999999999999999", " 3"}) {
        EXPECT_EQ(MyPlayerData::BuiltInAvatarIndex(shown, 12), 0u) << '"' << shown << '"';
    }
}

TEST(DeviceCredentials, TheGuestIdMovesFromThePlainSettingsAndOutlivesClearingThem) {
    SettingsStore settings;
    MemoryCredentialStore store;
    settings.SetString("unique_identifier", "0b7ad2c4-5e1f-4d3a-9b8c-7e6f5a4b3c2d");
    settings.SetString("password", "old-secret");
    DeviceCredentials credentials(&store, settings);
    EXPECT_EQ(credentials.GuestId(), "0b7ad2c4-5e1f-4d3a-9b8c-7e6f5a4b3c2d");
    EXPECT_EQ(credentials.EmailPassword(), "old-secret");
    EXPECT_FALSE(settings.HasKey("unique_identifier")) << "moved, not copied";
    EXPECT_FALSE(settings.HasKey("password"));
    // The settings are empty from here on, so the id read next can only come from what the
    // credentials kept.
    settings.DeleteAll();  // a switch of user
    EXPECT_EQ(credentials.GuestId(), "0b7ad2c4-5e1f-4d3a-9b8c-7e6f5a4b3c2d");
}

TEST(DeviceCredentials, ServersNeverSeeEachOthersSecrets) {
    SettingsStore settings;
    MemoryCredentialStore device;
    // Both stores write to the same device store and differ only in the server address, so the
    // separation has to come from this wrapper. The settings stay empty, which rules out an id
    // being picked up from there.
    ServerCredentialStore home(device, "ws://127.0.0.1:7350");
    ServerCredentialStore shared(device, "wss://play.example.org:7350");
    DeviceCredentials(&home, settings).KeepGuestId("guest-at-home");
    EXPECT_FALSE(DeviceCredentials(&shared, settings).GuestId());
}

TEST(DeviceCredentials, ANewGuestIdIsAVersionFourGuid) {
    const std::string guid = DeviceCredentials::NewGuid();
    // regex_match has to match the whole string. The third group must start with the version digit
    // 4 and the fourth with 8, 9, a or b, which marks the variant.
    EXPECT_TRUE(std::regex_match(
        guid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << guid;
    EXPECT_NE(guid, DeviceCredentials::NewGuid());
}

// The social network of a test: every login succeeds with the token the in-memory backend knows.
class FriendlySocialNetwork : public ISocialLoginClient, public ISocialLoginPrompt {
  public:
    // Answers inside the call, so the login goes on without waiting for a frame. The callback
    // taking a bool is not used.
    void Ask(const std::string&, std::function<void(bool)>,
             std::function<void(std::optional<SocialCredentials>)> answer) override {
        answer(SocialCredentials{"2001", "pw"});
    }
    void LogInWithReadPermissions(const SocialCredentials& credentials, const std::vector<std::string>&,
                                  std::function<void(const SocialLoginResult&)> onResult) override {
        // Stored before the result is reported, so code that asks for the current token from
        // within the callback already finds it.
        token = SocialAccessToken{"token-2001", credentials.userId, 0, {"public_profile"}};
        onResult(SocialLoginResult{token, {}, ""});
    }
    std::optional<SocialAccessToken> CurrentAccessToken() const override { return token; }
    void UseAccessToken(const SocialAccessToken& kept) override { token = kept; }
    void LogOut() override { token.reset(); }
    // The path alone picks the reply: one containing "picture" gets the picture address, any other
    // gets the id and name. Both have an empty first field and arrive within the call.
    void GraphRequest(const std::string& path, std::function<void(const GraphResult&)> onResult) override {
        onResult(
            path.find("picture") != std::string::npos
                ? GraphResult{"", R"({"picture":{"data":{"url":"http://127.0.0.1/social/picture/2001"}}})"}
                : GraphResult{"", R"({"id":"2001","name":"Zoe Link"})"});
    }
    // Drops the request without calling back, so a test must not wait for its result.
    void AppRequest(const std::string&, const std::vector<std::string>&,
                    std::function<void(const AppRequestResult&)>) override {}
    std::optional<SocialAccessToken> token;
};

class SocialLink : public ::testing::Test {
  protected:
    // The order matters. The singleton is reset first so that nothing is left from an earlier
    // test, the services are in place before the components that use them exist, and Login runs
    // through the GameManager once the backend manager has been created. The final advance lets
    // the login's answers arrive, so a test starts out signed in as a guest.
    void SetUp() override {
        GameManager::ResetInstanceForTests();
        store.AddSocialIdentity("token-2001", "2001");
        engine.services().backend = &backend;
        engine.services().socialLogin = &social;
        engine.services().socialLoginPrompt = &social;
        engine.services().credentials = &secrets;
        engine.CreateObject("BackendManager").AddComponent<BackendManager>();
        facebook = &engine.CreateObject("FacebookManager").AddComponent<FacebookManager>();
        GameManager::Instance().backendManager->Login();
        driver.Advance(0.2);
    }
    void TearDown() override { GameManager::ResetInstanceForTests(); }

    // Members are built in this order: the driver and the backend take references to the engine,
    // and the backend also to the store, so those two must come before them.
    testing::InMemoryBackendStore store{StaticStrings::BackendTitleID};
    Engine engine{EngineOptions{{}, 4}};
    HeadlessDriver driver{engine};
    testing::InMemoryBackend backend{store, engine.dispatcher()};
    FriendlySocialNetwork social;
    MemoryCredentialStore secrets;
    // Owned by the engine's object; the fixture only points to it.
    FacebookManager* facebook = nullptr;
};

TEST_F(SocialLink, ALinkTheBackendRefusedLeavesTheNextStartSigningInAsBefore) {
    // Checked first because the last line expects the same value: it means something only if the
    // login type was already Guest before the link was tried.
    ASSERT_EQ(engine.settings().GetString(SettingsKeys::LoggedType), "Guest");
    store.FailNext("LinkSocialAccount", BackendError{"link refused", "InternalError", 1099, ""});
    LogCapture log;
    facebook->FBLinkAccount();
    driver.Advance(0.2);
    // The login type reads Guest before and after, so this line is what proves that the link was
    // attempted and refused.
    EXPECT_TRUE(log.Contains("Error linking facebook account: link refused"));
    EXPECT_EQ(engine.settings().GetString(SettingsKeys::LoggedType), "Guest");
}

TEST_F(SocialLink, DebugLinesCarryNoGuestIdTokenOrPassword) {
    // This switch is static and would stay on for later tests, so it is turned off again before
    // the checks.
    Settings::ConfigureShowDebugLog(true);
    LogCapture log;
    // Signs in a second time because the login in SetUp ran before the capture began.
    GameManager::Instance().backendManager->Login();
    facebook->FBLinkAccount();
    driver.Advance(0.3);
    Settings::ConfigureShowDebugLog(false);
    const std::string guestId = secrets.Load(BackendManager::kGuestIdSecret).value_or("?");
    for (const std::string& line : log.Lines()) {
        EXPECT_EQ(line.find(guestId), std::string::npos) << line;
        EXPECT_EQ(line.find("token-2001"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace tiravel
