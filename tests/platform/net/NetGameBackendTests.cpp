/*
 * Runs NetGameBackend against a server process over loopback and checks sign-in, stored data,
 * reconnecting, refusals, friends and silence after destruction. A call takes a success and an
 * error callback; Answer and Done record whichever comes, and Await runs the main loop until one
 * has. The network thread hands its results over through the main thread's dispatcher, so a test
 * has to keep that loop running to see them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/net/NetGameBackend.h"
#include "tests/platform/net/NetTestSupport.h"

namespace tiravel::net::testing {
namespace {

using namespace std::chrono_literals;

// The one answer of a backend call.
template <class Result>
struct Answer {
    // Both optionals are empty until the call ends; success fills this one and failure the other.
    std::optional<Result> result;
    std::optional<BackendError> error;
    bool Arrived() const { return result || error; }

    ResultCallback<Result> OnSuccess() {
        // The callback holds a pointer to this object, so the Answer must stay alive and in place
        // until it has run.
        return [this](const Result& value) { result = value; };
    }
    ErrorCallback OnError() {
        return [this](const BackendError& failure) { error = failure; };
    }
};

// The counterpart of Answer for calls that succeed without a value, with a flag in place of the
// result.
struct Done {
    bool succeeded = false;
    std::optional<BackendError> error;
    bool Arrived() const { return succeeded || error; }
    DoneCallback OnSuccess() {
        return [this] { succeeded = true; };
    }
    ErrorCallback OnError() {
        return [this](const BackendError& failure) { error = failure; };
    }
};

class NetGameBackendTest : public ::testing::Test {
  protected:
    template <class Call>
    auto Await(Call& call) {
        // Gives the error's name, or an empty text if there is none, so tests compare with "" to
        // check for success. If the wait fails, that is recorded here and the function still goes
        // on, because ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(main.RunUntil([&] { return call.Arrived(); }));
        return call.error ? call.error->errorName : std::string();
    }

    std::string SignInGuest(NetGameBackend& backend, const std::string& customId) {
        Answer<LoginResult> login;
        backend.LoginWithCustomId(kTitleId, customId, true, login.OnSuccess(), login.OnError());
        EXPECT_EQ(Await(login), "");
        // EXPECT lets a failed sign-in get this far, and the caller then receives an empty id.
        return login.result ? login.result->playerId : std::string();
    }

    // The order of these members matters: the server needs the folder's path and the network
    // thread needs the main dispatcher. Destruction runs backwards, so the thread goes before the
    // dispatcher and the server before its folder.
    ScratchFolder folder;
    ServerProcess server{folder.Path()};
    MainThread main;
    NetworkThread network{main.dispatcher};
};

TEST_F(NetGameBackendTest, AGuestSignsInAgainToTheSameAccountAndKeepsItsData) {
    std::string playerId;
    {
        // This backend is gone before the second one is made, so what the second one reads has to
        // come from the server.
        NetGameBackend backend(network, main.dispatcher, LoopbackSettings(server.Port()));
        Answer<LoginResult> first;
        backend.LoginWithCustomId(kTitleId, "device-guid-1", true, first.OnSuccess(), first.OnError());
        ASSERT_EQ(Await(first), "");
        EXPECT_TRUE(first.result->newlyCreated);
        playerId = first.result->playerId;
        Done written;
        backend.UpdateUserData({{"AvatarIndex", "7"}, {"PlayerName", "Guest123456"}},
                               UserDataVisibility::Public, written.OnSuccess(), written.OnError());
        ASSERT_EQ(Await(written), "");
    }
    NetGameBackend backend(network, main.dispatcher, LoopbackSettings(server.Port()));
    Answer<LoginResult> again;
    backend.LoginWithCustomId(kTitleId, "device-guid-1", true, again.OnSuccess(), again.OnError());
    ASSERT_EQ(Await(again), "");
    EXPECT_EQ(again.result->playerId, playerId);
    // The request again allows an account to be created, yet the known device id must lead to the
    // old one.
    EXPECT_FALSE(again.result->newlyCreated);
    Answer<UserDataMap> data;
    backend.GetUserData(playerId, data.OnSuccess(), data.OnError());
    ASSERT_EQ(Await(data), "");
    EXPECT_EQ(data.result->at("AvatarIndex").value, "7");
    EXPECT_EQ(data.result->at("Coins").value, "2000")
        << "the server's initial record; clients do not write coins";
    EXPECT_EQ(data.result->at("PlayerName").visibility, UserDataVisibility::Public);
    EXPECT_GT(data.result->at("AvatarIndex").lastUpdated, 1'700'000'000);  // seconds, not milliseconds
}

// How a player signs in, and how the test does it.
struct SignInCase {
    const char* name;
    // Only starts the sign-in; the test itself waits for the answer.
    std::function<void(NetGameBackend&, Answer<LoginResult>&)> signIn;
};

class BackendSignsInAgainTest : public NetGameBackendTest,
                                public ::testing::WithParamInterface<SignInCase> {};

TEST_P(BackendSignsInAgainTest, ACallAfterTheServerCameBackGoesOutSignedInAsTheSamePlayer) {
    NetGameBackend backend(network, main.dispatcher, LoopbackSettings(server.Port()));
    Answer<LoginResult> login;
    GetParam().signIn(backend, login);
    ASSERT_EQ(Await(login), "");
    const std::string playerId = login.result->playerId;

    server.Restart();
    // The call that meets the dropped connection fails with it; the one after opens a new connection.
    Answer<UserDataMap> data;
    // Connection errors are tolerated for up to three calls. Any other outcome, good or bad, ends
    // the loop and is judged after it.
    for (int call = 0; call < 3; ++call) {
        // Without clearing it, the error of the last round would count as arrived and Await would
        // return at once.
        data = {};
        backend.GetUserData(playerId, data.OnSuccess(), data.OnError());
        const std::string error = Await(data);
        if (error != "ConnectionLost" && error != "ConnectionFailed") {
            break;
        }
    }
    // The answer is already there, so Await returns immediately. The streamed message is evaluated
    // only when the check fails.
    ASSERT_EQ(Await(data), "") << data.error->message;
    EXPECT_EQ(data.result->at("Coins").value, "2000");
    Done renamed;
    backend.UpdateDisplayName("Back Again", renamed.OnSuccess(), renamed.OnError());
    EXPECT_EQ(Await(renamed), "") << "a call of the signed-in player, not NotSignedIn";
}

// The function at the end names the tests after their case, "Guest" or "NewlyRegistered", instead
// of by number.
INSTANTIATE_TEST_SUITE_P(
    SignIns, BackendSignsInAgainTest,
    ::testing::Values(SignInCase{"Guest",
                                 [](NetGameBackend& backend, Answer<LoginResult>& login) {
                                     backend.LoginWithCustomId(kTitleId, "tunnel-device", true,
                                                               login.OnSuccess(), login.OnError());
                                 }},
                      // Registering again would be refused: the new connection signs in with the e-mail.
                      SignInCase{"NewlyRegistered",
                                 [](NetGameBackend& backend, Answer<LoginResult>& login) {
                                     backend.RegisterUser(kTitleId, "rita@example.org", "secret-1",
                                                          login.OnSuccess(), login.OnError());
                                 }}),
    [](const ::testing::TestParamInfo<SignInCase>& info) { return info.param.name; });

TEST_F(NetGameBackendTest, ServerRefusalsArriveWithTheirNamesAndCodes) {
    NetGameBackend backend(network, main.dispatcher, LoopbackSettings(server.Port()));
    Answer<LoginResult> wrongTitle;
    backend.LoginWithCustomId("NOT-OURS", "device", true, wrongTitle.OnSuccess(), wrongTitle.OnError());
    EXPECT_EQ(Await(wrongTitle), "InvalidTitleId");
    EXPECT_EQ(wrongTitle.error->code, 1011);

    Answer<LoginResult> registered;
    backend.RegisterUser(kTitleId, "ana@example.org", "secret-1", registered.OnSuccess(),
                         registered.OnError());
    ASSERT_EQ(Await(registered), "");
    Answer<LoginResult> wrongPassword;
    backend.LoginWithEmailAddress(kTitleId, "ana@example.org", "secret-2", wrongPassword.OnSuccess(),
                                  wrongPassword.OnError());
    EXPECT_EQ(Await(wrongPassword), "InvalidEmailOrPassword");
    // The refused attempt just before must not stand in the way of the right password on the same
    // backend.
    Answer<LoginResult> rightPassword;
    backend.LoginWithEmailAddress(kTitleId, "ana@example.org", "secret-1", rightPassword.OnSuccess(),
                                  rightPassword.OnError());
    ASSERT_EQ(Await(rightPassword), "");
    EXPECT_EQ(rightPassword.result->playerId, registered.result->playerId);

    Done recovery;
    backend.SendAccountRecoveryEmail(kTitleId, "nobody@example.org", recovery.OnSuccess(),
                                     recovery.OnError());
    EXPECT_EQ(Await(recovery), "AccountNotFound");
    EXPECT_EQ(recovery.error->message, "Account with specified email doesn't exist");
}

TEST_F(NetGameBackendTest, FriendsDisplayNamesAndRealtimeTokens) {
    // Both backends share the network thread and the dispatcher, but each is signed in as its own
    // player.
    NetGameBackend other(network, main.dispatcher, LoopbackSettings(server.Port()));
    const std::string friendId = SignInGuest(other, "friend-device");
    Done named;
    // The friend takes its own player id as display name, which is why the friends list is later
    // expected to show the same text in both fields.
    other.UpdateDisplayName(friendId, named.OnSuccess(), named.OnError());
    ASSERT_EQ(Await(named), "");

    NetGameBackend backend(network, main.dispatcher, LoopbackSettings(server.Port()));
    SignInGuest(backend, "my-device");
    Done added;
    backend.AddFriend(friendId, added.OnSuccess(), added.OnError());
    ASSERT_EQ(Await(added), "");
    Done again;
    backend.AddFriend(friendId, again.OnSuccess(), again.OnError());
    EXPECT_EQ(Await(again), "UsersAlreadyFriends");
    Answer<std::vector<FriendInfo>> friends;
    backend.GetFriendsList(true, friends.OnSuccess(), friends.OnError());
    ASSERT_EQ(Await(friends), "");
    // One entry shows that the refused second request added no duplicate.
    ASSERT_EQ(friends.result->size(), 1u);
    EXPECT_EQ(friends.result->front().playerId, friendId);
    EXPECT_EQ(friends.result->front().displayName, friendId);
    Done removed;
    backend.RemoveFriend(friendId, removed.OnSuccess(), removed.OnError());
    EXPECT_EQ(Await(removed), "");

    Answer<std::string> token;
    backend.GetRealtimeToken(kRealtimeAppId, token.OnSuccess(), token.OnError());
    ASSERT_EQ(Await(token), "");
    EXPECT_FALSE(token.result->empty());
}

TEST_F(NetGameBackendTest, NothingArrivesForABackendThatIsGone) {
    // Declared outside the block, so a late callback would still write to a living variable and be
    // noticed.
    bool called = false;
    {
        // The backend is destroyed right after the login starts, with no turn of the main loop in
        // between.
        NetGameBackend backend(network, main.dispatcher, LoopbackSettings(server.Port()));
        backend.LoginWithCustomId(
            kTitleId, "gone-device", true, [&](const LoginResult&) { called = true; },
            [&](const BackendError&) { called = true; });
    }
    // There is no event to wait for when nothing should happen, so the loop runs for a fixed time
    // in which a stray answer could arrive.
    main.RunFor(500ms);
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace tiravel::net::testing
