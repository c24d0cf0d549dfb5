/*
 * Exercises the backend's operations through WebSocket test clients: sign-in, user data, friends,
 * realtime tokens and limits. A test opens connections with Backend(), signs them in, and then
 * expects a result through Ok or a named error through ErrorName. Store() and Tokens() let it
 * check what the server holds apart from what it replied. The signed-in player belongs to the
 * connection, so players acting side by side need a client each. Time comes from the fixture's
 * clock, which tests move forward instead of waiting, and derived fixtures lower the limits
 * through Configure so that a few calls reach them.
 */
#include <gtest/gtest.h>

#include "server/Secrets.h"
#include "tests/server/ServerFixture.h"

namespace tiravel::server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class BackendTest : public ServerFixture {
  protected:
    // Takes the arguments by value, so the caller's object stays unchanged and an existing titleId
    // is replaced.
    json Title(json args) const {
        args["titleId"] = kTitleId;
        return args;
    }
    // Registering also signs the connection in, so the client can call player operations straight
    // afterwards.
    std::string RegisterEmail(WebSocketTestClient& client, const std::string& email,
                              const std::string& password) {
        return client.Ok("register", Title({{"email", email}, {"password", password}})).value("playerId", "");
    }
};

// The second sign-in comes over a new connection with the same custom id, so the match must come
// from the stored account and not from the session. With createAccount false an unknown id is an
// error and makes no account.
TEST_P(BackendTest, GuestSignInCreatesTheAccountOnceAndFindsItAgain) {
    WebSocketTestClient client = Backend();
    const json first =
        client.Ok("loginWithCustomId",
                  Title({{"customId", "3b2f6a0e-1c1d-4e55-9a80-0f7e3c2d1a99"}, {"createAccount", true}}));
    EXPECT_TRUE(first["newlyCreated"].get<bool>());
    EXPECT_EQ(first["playerId"].get<std::string>().size(), 16u);

    WebSocketTestClient again = Backend();
    const json second =
        again.Ok("loginWithCustomId",
                 Title({{"customId", "3b2f6a0e-1c1d-4e55-9a80-0f7e3c2d1a99"}, {"createAccount", true}}));
    EXPECT_FALSE(second["newlyCreated"].get<bool>());
    EXPECT_EQ(second["playerId"], first["playerId"]);

    EXPECT_EQ(
        again.ErrorName("loginWithCustomId", Title({{"customId", "never-seen"}, {"createAccount", false}})),
        "AccountNotFound");
}

TEST_P(BackendTest, WrongTitleIsRefusedAndSignsNobodyIn) {
    WebSocketTestClient client = Backend();
    const std::vector<std::pair<std::string, json>> signIns = {
        {"loginWithCustomId", {{"customId", "guest-1"}, {"createAccount", true}}},
        {"register", {{"email", "ann@example.org"}, {"password", "secret1"}}},
        {"loginWithEmail", {{"email", "ann@example.org"}, {"password", "secret1"}}},
        {"loginWithSocial", {{"accessToken", std::string(76, 'a')}, {"createAccount", true}}},
        {"sendRecoveryEmail", {{"email", "ann@example.org"}}},
    };
    // Binds by value on purpose: the list is const, and the titleId is written into the copy.
    for (auto [op, args] : signIns) {
        args["titleId"] = "00000";
        EXPECT_EQ(client.ErrorName(op, args), "InvalidTitleId") << op;
    }
    // The refusals must leave no trace: the connection is still anonymous after five attempts, and
    // the refused registration has stored no account.
    EXPECT_EQ(client.ErrorName("getUserData"), "NotSignedIn");
    EXPECT_FALSE(Store().FindEmailAccount("ann@example.org"));
}

TEST_P(BackendTest, EveryPlayerOperationRefusesAConnectionThatHasNotSignedIn) {
    WebSocketTestClient client = Backend();
    for (const std::string op :
         {"linkSocial", "getUserData", "updateUserData", "updateDisplayName", "getFriends", "addFriend",
          "removeFriend", "getRealtimeToken", "getCatalogue", "getLedger", "stake", "settle", "buyPack",
          "spinWheel", "linkBonus", "inviteReward", "shareReward"}) {
        // All operations get the same arguments, whether or not these suit them. The reply must
        // still be NotSignedIn, so the sign-in check has to come before any check of the
        // arguments.
        const json reply = client.Call(op, {{"playerId", "0000000000000000"}, {"data", {{"Coins", "1"}}}});
        EXPECT_EQ(reply["error"]["name"], "NotSignedIn") << op;
        EXPECT_EQ(reply["error"]["code"], 1010) << op;
    }
    EXPECT_EQ(client.ErrorName("dropDatabase"), "UnknownOperation");
}

TEST_P(BackendTest, RegisteredAccountIsSignedInAndSignsInWithItsPasswordOnly) {
    WebSocketTestClient client = Backend();
    const std::string playerId = RegisterEmail(client, "mira@example.org", "hunter22");
    EXPECT_TRUE(client.Call("getUserData").contains("result")) << "registration signs the connection in";
    // Addresses are compared without regard to case: the capitalised spelling counts as taken
    // here, and a mixed-case one signs in below.
    EXPECT_EQ(client.ErrorName("register", Title({{"email", "MIRA@example.org"}, {"password", "another1"}})),
              "EmailAddressNotAvailable");

    WebSocketTestClient other = Backend();
    const json signedIn =
        other.Ok("loginWithEmail", Title({{"email", "Mira@Example.org"}, {"password", "hunter22"}}));
    EXPECT_EQ(signedIn["playerId"], playerId);
    EXPECT_FALSE(signedIn["newlyCreated"].get<bool>());

    const json wrong =
        other.Call("loginWithEmail", Title({{"email", "mira@example.org"}, {"password", "hunter23"}}));
    EXPECT_EQ(wrong["error"]["name"], "InvalidEmailOrPassword");
    // An unknown address gets the same error as a wrong password, so the reply does not tell
    // whether an account exists.
    EXPECT_EQ(
        other.ErrorName("loginWithEmail", Title({{"email", "nobody@example.org"}, {"password", "hunter22"}})),
        "InvalidEmailOrPassword");
    // Five characters are too short for a password. The next case uses six, so that its refusal
    // comes from the address without an at sign.
    EXPECT_EQ(other.ErrorName("register", Title({{"email", "short@example.org"}, {"password", "12345"}})),
              "InvalidArguments");
    EXPECT_EQ(other.ErrorName("register", Title({{"email", "no-at-sign"}, {"password", "123456"}})),
              "InvalidArguments");
}

TEST_P(BackendTest, UserDataIsStoredWithTimeAndVisibilityAndReadableByOthers) {
    WebSocketTestClient owner = Backend();
    const std::string ownerId = SignInGuest(owner, "owner");
    owner.Ok("updateUserData",
             {{"data", {{"AvatarIndex", "2000"}, {"PlayerAvatarUrl", ""}, {"PlayerName", "Guest123456"}}},
              {"permission", "Public"}});
    clock.Advance(5s);
    // Rewrites one of the three keys and names no permission. The key must stay Public, and its
    // time must move by the 5 s on the clock, which is the 5000 ms checked below, while the
    // untouched key keeps its old time.
    owner.Ok("updateUserData", {{"data", {{"AvatarIndex", "2500"}}}});
    owner.Ok("updateUserData", {{"data", {{"Diary", "mine"}}}, {"permission", "Private"}});

    const json own = owner.Ok("getUserData")["data"];
    EXPECT_EQ(own["AvatarIndex"]["value"], "2500");
    EXPECT_EQ(own["AvatarIndex"]["permission"], "Public");
    EXPECT_EQ(own["AvatarIndex"]["lastUpdated"].get<std::int64_t>() -
                  own["PlayerAvatarUrl"]["lastUpdated"].get<std::int64_t>(),
              5000);
    EXPECT_EQ(own["PlayerAvatarUrl"]["value"], "");
    EXPECT_EQ(own["Diary"]["value"], "mine");

    WebSocketTestClient reader = Backend();
    SignInGuest(reader, "reader");
    const json theirs = reader.Ok("getUserData", {{"playerId", ownerId}});
    EXPECT_EQ(theirs["playerId"], ownerId);
    EXPECT_EQ(theirs["data"]["PlayerName"]["value"], "Guest123456");
    EXPECT_FALSE(theirs["data"].contains("Diary")) << "private data is the owner's only";
    // The `keys` argument narrows the reply to the named keys, so one entry comes back although
    // the owner has more public ones.
    EXPECT_EQ(reader.Ok("getUserData", {{"playerId", ownerId}, {"keys", {"AvatarIndex"}}})["data"].size(),
              1u);
    EXPECT_EQ(reader.ErrorName("getUserData", {{"playerId", "FFFFFFFFFFFFFFFF"}}), "AccountNotFound");
}

// Three players take part: the one whose data is at stake, a friend on that player's list, and an
// outsider who tries to change both. The results are read from the store, so a misleading reply
// could not hide a change.
TEST_P(BackendTest, APlayerCannotWriteAnotherPlayersDataOrFriends) {
    WebSocketTestClient victim = Backend();
    const std::string victimId = SignInGuest(victim, "victim");
    victim.Ok("updateUserData", {{"data", {{"AvatarIndex", "100"}}}});
    WebSocketTestClient friendOfVictim = Backend();
    const std::string friendId = SignInGuest(friendOfVictim, "friend");
    victim.Ok("addFriend", {{"playerId", friendId}});

    WebSocketTestClient attacker = Backend();
    const std::string attackerId = SignInGuest(attacker, "attacker");
    EXPECT_EQ(
        attacker.ErrorName("updateUserData", {{"playerId", victimId}, {"data", {{"AvatarIndex", "999999"}}}}),
        "AccessDenied");
    // Friend operations always act on the caller's own list.
    EXPECT_EQ(attacker.ErrorName("removeFriend", {{"playerId", friendId}}), "FriendNotFound");
    attacker.Ok("addFriend", {{"playerId", victimId}});

    EXPECT_EQ(Store().GetUserData(victimId).at("AvatarIndex").value, "100");
    const std::vector<Friend> victimFriends = Store().GetFriends(victimId, false);
    ASSERT_EQ(victimFriends.size(), 1u);
    EXPECT_EQ(victimFriends[0].playerId, friendId);
    // Being added puts nothing on the added player's own list, neither for the friend here nor for
    // the first player above.
    EXPECT_TRUE(Store().GetFriends(friendId, false).empty());
    EXPECT_EQ(Store().GetFriends(attackerId, false).size(), 1u);
}

TEST_P(BackendTest, UserDataLimitsRefuseTheWholeWrite) {
    WebSocketTestClient client = Backend();
    const std::string playerId = SignInGuest(client, "limits");
    client.Ok("updateUserData", {{"data", {{"AvatarIndex", "10"}}}});
    json tooManyKeys = json::object();
    // One key over the limit for a single write; the test of the total number of keys sends 20 at
    // a time and succeeds.
    for (int i = 0; i < 21; ++i) {
        tooManyKeys["k" + std::to_string(i)] = "v";
    }
    // Several cases pair a valid AvatarIndex of "0" with one bad entry. If the server wrote
    // entries one by one, the stored "10" would turn into "0", which the check after the loop
    // would notice. The long key is 65 characters and the big value 8193 bytes, one over 8 KB.
    const std::vector<std::pair<json, std::string>> cases = {
        {tooManyKeys, "DataLimitExceeded"},
        {{{"AvatarIndex", "0"}, {std::string(65, 'k'), "v"}}, "DataLimitExceeded"},
        {{{"AvatarIndex", "0"}, {"Big", std::string(8 * 1024 + 1, 'v')}}, "DataLimitExceeded"},
        {{{"AvatarIndex", "0"}, {"Number", 5}}, "InvalidArguments"},
        {{{"AvatarIndex", "0"}, {"Nothing", nullptr}}, "InvalidArguments"},
        {{{"AvatarIndex", "0"}, {"Bad\nKey", "v"}}, "DataLimitExceeded"},
        {json::object(), "InvalidArguments"},
        {json::array({"AvatarIndex"}), "InvalidArguments"},
    };
    for (const auto& [data, error] : cases) {
        // The dump is cut to 80 characters so that the case with the big value does not flood the
        // failure message.
        EXPECT_EQ(client.ErrorName("updateUserData", {{"data", data}}), error) << data.dump().substr(0, 80);
    }
    EXPECT_EQ(
        client.ErrorName("updateUserData", {{"data", {{"AvatarIndex", "0"}}}, {"permission", "Everyone"}}),
        "InvalidArguments");
    const UserData stored = Store().GetUserData(playerId);
    EXPECT_EQ(stored.at("AvatarIndex").value, "10");
    for (const std::string key : {"k0", "Big", "Number", "Nothing"}) {
        EXPECT_FALSE(stored.contains(key)) << key;
    }
}

TEST_P(BackendTest, APlayerHoldsABoundedNumberOfKeys) {
    WebSocketTestClient client = Backend();
    const std::string playerId = SignInGuest(client, "hoarder");
    // The initial record's keys count too.
    for (std::size_t held = Store().GetUserData(playerId).size(); held < 200;) {
        json data = json::object();
        for (; data.size() < 20 && held < 200; ++held) {
            data["k" + std::to_string(held)] = "v";
        }
        client.Ok("updateUserData", {{"data", data}});
    }
    EXPECT_EQ(client.ErrorName("updateUserData", {{"data", {{"oneTooMany", "v"}}}}), "DataLimitExceeded");
    // A full record still accepts a write to a key it has, because the number of keys does not
    // grow.
    client.Ok("updateUserData", {{"data", {{"k199", "rewritten"}}}});
    EXPECT_EQ(Store().GetUserData(playerId).size(), 200u);
}

TEST_P(BackendTest, FriendsAreAddedOnceListedWithDisplayNamesAndRemoved) {
    WebSocketTestClient me = Backend();
    const std::string myId = SignInGuest(me, "me");
    WebSocketTestClient pal = Backend();
    const std::string palId = SignInGuest(pal, "pal");
    // The display name is set to the player id, so the friends list below can be checked against
    // one known value for both fields.
    pal.Ok("updateDisplayName", {{"displayName", palId}});

    EXPECT_EQ(me.ErrorName("addFriend", {{"playerId", "0123456789ABCDEF"}}), "FriendNotFound");
    EXPECT_EQ(me.ErrorName("addFriend", {{"playerId", myId}}), "CannotAddSelfAsFriend");
    me.Ok("addFriend", {{"playerId", palId}});
    // Sent with Call, not ErrorName, because the numeric code is checked as well as the name.
    const json duplicate = me.Call("addFriend", {{"playerId", palId}});
    EXPECT_EQ(duplicate["error"]["name"], "UsersAlreadyFriends");
    EXPECT_EQ(duplicate["error"]["code"], 1040);

    const json friends = me.Ok("getFriends", {{"includeSocialFriends", true}})["friends"];
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0]["playerId"], palId);
    EXPECT_EQ(friends[0]["displayName"], palId);
    EXPECT_EQ(friends[0]["source"], "backend");
    EXPECT_TRUE(pal.Ok("getFriends")["friends"].empty()) << "friendship is one-sided";

    me.Ok("removeFriend", {{"playerId", palId}});
    EXPECT_TRUE(me.Ok("getFriends")["friends"].empty());
    EXPECT_EQ(me.ErrorName("removeFriend", {{"playerId", palId}}), "FriendNotFound");
    EXPECT_EQ(me.ErrorName("updateDisplayName", {{"displayName", ""}}), "InvalidArguments");
}

// A token is bound to its player and its app: changing either in the check must make it fail, as
// must a changed character or the passing of time.
TEST_P(BackendTest, RealtimeTokenIsIssuedForTheRealtimeAppAndVerifiesForItsPlayerOnly) {
    WebSocketTestClient client = Backend();
    const std::string playerId = SignInGuest(client, "player");
    EXPECT_EQ(client.ErrorName("getRealtimeToken", {{"appId", kChatAppId}}), "InvalidAppId");
    const json issued = client.Ok("getRealtimeToken", {{"appId", kRealtimeAppId}});
    const std::string token = issued["token"];
    EXPECT_GE(token.size(), 32u);
    EXPECT_GT(issued["expiresAt"].get<std::int64_t>(), clock.NowMilliseconds());

    EXPECT_TRUE(Tokens().VerifyRealtimeToken(token, playerId, kRealtimeAppId));
    EXPECT_FALSE(Tokens().VerifyRealtimeToken(token, "0123456789ABCDEF", kRealtimeAppId));
    EXPECT_FALSE(Tokens().VerifyRealtimeToken(token, playerId, kChatAppId));
    std::string forged = token;
    // Swaps the last character for one that is sure to differ: an A becomes B, and anything else
    // becomes A.
    forged.back() = forged.back() == 'A' ? 'B' : 'A';
    EXPECT_FALSE(Tokens().VerifyRealtimeToken(forged, playerId, kRealtimeAppId));
    EXPECT_FALSE(Tokens().VerifyRealtimeToken("", playerId, kRealtimeAppId));

    clock.Advance(25h);
    EXPECT_FALSE(Tokens().VerifyRealtimeToken(token, playerId, kRealtimeAppId)) << "expired";
}

// A fixture derived from this one is a test suite of its own and needs its own line like this, or
// its TEST_P bodies would not run.
TIRAVEL_ON_EVERY_DATABASE(BackendTest);

class SignInLimitTest : public BackendTest {
  protected:
    // Small limits let the tests reach them in a few calls. The window is 15 minutes, so the tests
    // advance the clock by 16 to get past it.
    void Configure(ServerConfig& config) override {
        config.limits.signInAttemptsPerAddress = 6;
        config.limits.failedPasswordsPerAccount = 3;
        config.limits.signInWindow = std::chrono::minutes(15);
    }
};

// Registration, three wrong passwords and the right one make five attempts at most, below the six
// allowed per address. The refusal of the right password therefore comes from the account's limit
// of three failures, although both limits report the same error.
TEST_P(SignInLimitTest, FailedPasswordsLockTheAccountForTheWindow) {
    WebSocketTestClient client = Backend();
    RegisterEmail(client, "kai@example.org", "rightpass");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(client.ErrorName("loginWithEmail",
                                   Title({{"email", "kai@example.org"}, {"password", "wrongpass"}})),
                  "InvalidEmailOrPassword");
    }
    EXPECT_EQ(
        client.ErrorName("loginWithEmail", Title({{"email", "kai@example.org"}, {"password", "rightpass"}})),
        "TooManySignInAttempts");
    clock.Advance(16min);
    EXPECT_TRUE(
        client.Call("loginWithEmail", Title({{"email", "kai@example.org"}, {"password", "rightpass"}}))
            .contains("result"));
}

TEST_P(SignInLimitTest, AnAddressGetsABoundedNumberOfSignInsPerWindow) {
    WebSocketTestClient client = Backend();
    for (int i = 0; i < 6; ++i) {
        SignInGuest(client, "guest-" + std::to_string(i));
    }
    // The seventh sign-in uses a fresh connection and is still refused, which shows that the count
    // belongs to the address and not to the connection.
    WebSocketTestClient another = Backend();
    EXPECT_EQ(
        another.ErrorName("loginWithCustomId", Title({{"customId", "guest-7"}, {"createAccount", true}})),
        "TooManySignInAttempts");
    clock.Advance(16min);
    SignInGuest(another, "guest-7");
}

// Three rounds of one social login and one guest sign-in use up the six attempts between them.
// Neither service has reached six by itself, so both refusals depend on a shared count.
TEST_P(SignInLimitTest, SocialLoginsAndBackendSignInsShareOneAllowancePerAddress) {
    // The social user is put straight into the store with a hashed password, so this set-up uses
    // none of the attempts being counted.
    Store().UpsertSocialUser({"1001", "Alexandra Smith", Secrets::HashPassword("alexandra-pw")});
    const json socialLogin = {{"userId", "1001"}, {"password", "alexandra-pw"}};
    WebSocketTestClient social = Social();
    WebSocketTestClient backend = Backend();
    for (int i = 0; i < 3; ++i) {
        social.Ok("login", socialLogin);
        SignInGuest(backend, "guest-" + std::to_string(i));
    }
    EXPECT_EQ(social.ErrorName("login", socialLogin), "TooManySignInAttempts");
    EXPECT_EQ(
        backend.ErrorName("loginWithCustomId", Title({{"customId", "guest-3"}, {"createAccount", true}})),
        "TooManySignInAttempts");
}

TIRAVEL_ON_EVERY_DATABASE(SignInLimitTest);

class FriendLimitTest : public BackendTest {
  protected:
    void Configure(ServerConfig& config) override { config.limits.maxFriendsPerPlayer = 2; }
};

TEST_P(FriendLimitTest, AFullFriendsListRefusesMoreUntilOneIsRemoved) {
    WebSocketTestClient me = Backend();
    SignInGuest(me, "popular");
    std::vector<std::string> others;
    for (int i = 0; i < 3; ++i) {
        // The client is gone at the end of each pass. Only the account and its id are needed, as a
        // player can be added as a friend without being connected.
        WebSocketTestClient other = Backend();
        others.push_back(SignInGuest(other, "other-" + std::to_string(i)));
    }
    me.Ok("addFriend", {{"playerId", others[0]}});
    me.Ok("addFriend", {{"playerId", others[1]}});
    // With a limit of two the third friend is refused, and the same player is accepted once a
    // place is free, so the refusal was due to the list's length and not to that player.
    EXPECT_EQ(me.ErrorName("addFriend", {{"playerId", others[2]}}), "FriendLimitReached");
    me.Ok("removeFriend", {{"playerId", others[0]}});
    me.Ok("addFriend", {{"playerId", others[2]}});
    EXPECT_EQ(me.Ok("getFriends")["friends"].size(), 2u);
}

TIRAVEL_ON_EVERY_DATABASE(FriendLimitTest);

}  // namespace
}  // namespace tiravel::server::testing
