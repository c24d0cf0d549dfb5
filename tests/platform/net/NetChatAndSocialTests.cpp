/*
 * Tests the chat and social clients against a real server process, started anew for each test in a
 * scratch folder. Chat tests mostly sign players in through the game backend, because the chat
 * service takes the realtime token issued there, and then service the clients until the expected
 * events have been recorded. Requests return true once they are accepted for sending, and their
 * outcome arrives later through the listener. The social client needs no servicing: its answers
 * arrive through callbacks while the main thread runs.
 */
#include <gtest/gtest.h>

#include "platform/net/NetChatClient.h"
#include "platform/net/NetGameBackend.h"
#include "platform/net/NetSocialClient.h"
#include "tests/platform/net/NetTestSupport.h"

namespace tiravel::net::testing {
namespace {

using namespace std::chrono_literals;

struct ChatRecorder : IChatListener {
    int connected = 0;
    int disconnected = 0;
    std::vector<std::string> subscribed;
    std::vector<std::pair<std::string, int>> statuses;
    std::vector<std::string> messages;  // "sender|message|channel"

    void OnConnected() override { ++connected; }
    void OnDisconnected() override { ++disconnected; }
    void OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>& results) override {
        // The two lists run in parallel: results[i] tells whether channels[i] was accepted.
        // Refused channels are left out, and at() throws if the results are shorter.
        for (std::size_t i = 0; i < channels.size(); ++i) {
            if (results.at(i)) {
                subscribed.push_back(channels[i]);
            }
        }
    }
    void OnStatusUpdate(const std::string& user, int status, bool, const std::string&) override {
        statuses.emplace_back(user, status);
    }
    void OnPrivateMessage(const std::string& sender, const std::string& message,
                          const std::string& channel) override {
        // Joined into one string so that a test can compare sender, text and channel at once.
        messages.push_back(sender + "|" + message + "|" + channel);
    }
};

// A signed-in player with the realtime token the chat service takes.
struct Account {
    std::string playerId;
    std::string token;
};

// Signs a guest in, creating the account if needed, and fetches the chat token. The backend lives
// only for this call, so the function must not return before both answers are in.
Account SignIn(NetworkThread& network, MainThread& main, std::uint16_t port, const std::string& guest) {
    NetGameBackend backend(network, main.dispatcher, LoopbackSettings(port));
    Account account;
    backend.LoginWithCustomId(
        kTitleId, guest, true,
        [&](const LoginResult& login) {
            account.playerId = login.playerId;
            // Asked for inside the login's callback because the token belongs to the player who
            // has just signed in.
            backend.GetRealtimeToken(
                kRealtimeAppId, [&](const std::string& token) { account.token = token; }, nullptr);
        },
        nullptr);
    // There are no error callbacks, so a refused login or token shows up here as a wait that runs
    // out. The test then goes on with an account that lacks a token.
    EXPECT_TRUE(main.RunUntil([&] { return !account.token.empty(); }));
    return account;
}

class NetChatClientTest : public ::testing::Test {
  protected:
    // Services the clients while it waits, as the frame loop does.
    bool Serve(const std::vector<NetChatClient*>& clients, const std::function<bool()>& done) {
        // The clients are serviced before the condition is checked, so events delivered in this
        // round already count.
        return main.RunUntil([&] {
            for (NetChatClient* client : clients) {
                client->Service();
            }
            return done();
        });
    }

    // The order matters: the server works in the folder and must be gone before the folder is, and
    // the network thread uses the main thread's dispatcher.
    ScratchFolder folder;
    ServerProcess server{folder.Path()};
    MainThread main;
    NetworkThread network{main.dispatcher};
};

TEST_F(NetChatClientTest, FriendsSeeEachOthersStatusAndReceiveChallenges) {
    const Account ana = SignIn(network, main, server.Port(), "ana-device");
    const Account ben = SignIn(network, main, server.Port(), "ben-device");
    ChatRecorder anaHears;
    ChatRecorder benHears;
    NetChatClient anaChat(network, main.dispatcher, LoopbackSettings(server.Port()), anaHears);
    NetChatClient benChat(network, main.dispatcher, LoopbackSettings(server.Port()), benHears);
    EXPECT_FALSE(anaChat.Subscribe({"invitationsChannel"}))
        << "not before the service accepted the connection";
    // The player's id serves as both user id and name here, which is why it appears as the sender
    // and in the channel name below.
    anaChat.Connect(kChatAppId, "1.4", {ana.playerId, ana.playerId, ana.token});
    benChat.Connect(kChatAppId, "1.4", {ben.playerId, ben.playerId, ben.token});
    ASSERT_TRUE(
        Serve({&anaChat, &benChat}, [&] { return anaHears.connected == 1 && benHears.connected == 1; }));

    // Accepted now that the connection is up. The subscription itself is confirmed by the event
    // waited for below.
    EXPECT_TRUE(anaChat.Subscribe({"invitationsChannel"}));
    ASSERT_TRUE(Serve({&anaChat}, [&] { return !anaHears.subscribed.empty(); }));
    EXPECT_EQ(anaHears.subscribed, std::vector<std::string>{"invitationsChannel"});

    // Adding a friend also brings that friend's current status, Online here because the other
    // client is already connected.
    EXPECT_TRUE(anaChat.AddFriends({ben.playerId}));
    ASSERT_TRUE(Serve({&anaChat}, [&] { return !anaHears.statuses.empty(); }));
    EXPECT_EQ(anaHears.statuses.back(), std::make_pair(ben.playerId, ChatUserStatus::Online));
    EXPECT_TRUE(benChat.SetOnlineStatus(ChatUserStatus::Playing));
    // The list already holds the Online entry from above, so back() is valid even before the new
    // status arrives.
    ASSERT_TRUE(
        Serve({&anaChat}, [&] { return anaHears.statuses.back().second == ChatUserStatus::Playing; }));

    EXPECT_TRUE(anaChat.SendPrivateMessage(ben.playerId, "INVITE_TO_PLAY_PRIVATE;Ana;500;12345678"));
    ASSERT_TRUE(Serve({&anaChat, &benChat},
                      [&] { return !benHears.messages.empty() && !anaHears.messages.empty(); }));
    // The channel is named sender:recipient and is the same on both sides, so a single expected
    // string serves both.
    const std::string expected =
        ana.playerId + "|INVITE_TO_PLAY_PRIVATE;Ana;500;12345678|" + ana.playerId + ":" + ben.playerId;
    EXPECT_EQ(benHears.messages[0], expected);
    EXPECT_EQ(anaHears.messages[0], expected) << "the sender hears its own message back";

    benChat.Disconnect();
    // The disconnected client is still serviced during this wait, so an event held back for it
    // would be delivered and counted below.
    ASSERT_TRUE(Serve({&anaChat, &benChat},
                      [&] { return anaHears.statuses.back().second == ChatUserStatus::Offline; }));
    EXPECT_EQ(benHears.disconnected, 0) << "a deliberate disconnection is not reported";
}

TEST_F(NetChatClientTest, AForgedTokenIsRefusedAndReportedAsADisconnection) {
    ChatRecorder hears;
    NetChatClient chat(network, main.dispatcher, LoopbackSettings(server.Port()), hears);
    chat.Connect(kChatAppId, "1.4", {"0000000000000000", "0000000000000000", "forged"});
    // A refusal comes as OnDisconnected, without OnConnected before it.
    ASSERT_TRUE(Serve({&chat}, [&] { return hears.disconnected == 1; }));
    EXPECT_EQ(hears.connected, 0);
    // Waits and services once more, to show that the refusal is reported only once.
    main.RunFor(300ms);
    chat.Service();
    EXPECT_EQ(hears.disconnected, 1);
}

TEST_F(NetChatClientTest, ALostServerIsReportedThroughOnDisconnected) {
    const Account ana = SignIn(network, main, server.Port(), "ana-device");
    ChatRecorder hears;
    NetChatClient chat(network, main.dispatcher, LoopbackSettings(server.Port()), hears);
    chat.Connect(kChatAppId, "1.4", {ana.playerId, ana.playerId, ana.token});
    ASSERT_TRUE(Serve({&chat}, [&] { return hears.connected == 1; }));
    // The process ends without closing the chat session, so the client has to notice the loss by
    // itself.
    server.Kill();
    ASSERT_TRUE(Serve({&chat}, [&] { return hears.disconnected == 1; }));
    // Once the connection is lost, requests are refused through the return value.
    EXPECT_FALSE(chat.SetOnlineStatus(ChatUserStatus::Online));
}

// Uses the same server and threads, under a name of its own so that the social tests form a
// separate suite.
class NetSocialClientTest : public NetChatClientTest {};

TEST_F(NetSocialClientTest, LogsInReadsTheGraphAndShares) {
    NetSocialClient social(network, main.dispatcher, LoopbackSettings(server.Port()));
    // Stays empty until the callback runs, which tells an answer that has not come from one that
    // carries an error.
    std::optional<GraphResult> early;
    // Without a login the request still gets its answer, with the error inside the result.
    social.GraphRequest("me?fields=name", [&](const GraphResult& result) { early = result; });
    ASSERT_TRUE(main.RunUntil([&] { return early.has_value(); }));
    EXPECT_FALSE(early->error.empty()) << "no graph before a login";

    std::optional<SocialLoginResult> login;
    social.LogInWithReadPermissions({"1001", "alexandra-1001"}, {"public_profile", "email", "user_friends"},
                                    [&](const SocialLoginResult& result) { login = result; });
    ASSERT_TRUE(main.RunUntil([&] { return login.has_value(); }));
    // The presence of a token marks success. It is asserted because the next lines dereference it.
    ASSERT_TRUE(login->token) << login->error;
    EXPECT_EQ(login->token->userId, "1001");
    // The client keeps the token it handed out, and the graph request below relies on that login.
    EXPECT_EQ(social.CurrentAccessToken()->tokenString, login->token->tokenString);

    std::optional<GraphResult> name;
    social.GraphRequest("me?fields=name", [&](const GraphResult& result) { name = result; });
    ASSERT_TRUE(main.RunUntil([&] { return name.has_value(); }));
    // Asserted so that the result of a failed request is never passed to the JSON parser.
    ASSERT_EQ(name->error, "");
    EXPECT_EQ(nlohmann::json::parse(name->rawResult)["name"], "Alexandra Smith");

    std::optional<AppRequestResult> request;
    social.AppRequest("Play with me", {"1003"}, [&](const AppRequestResult& result) { request = result; });
    ASSERT_TRUE(main.RunUntil([&] { return request.has_value(); }));
    EXPECT_EQ(request->error, "");
    // The result lists the people the request went to, here the one who was asked for.
    EXPECT_EQ(request->to, std::vector<std::string>{"1003"});

    std::optional<ShareLinkResult> shared;
    social.ShareLink({"https://example.org/tiravel", "", "", ""},
                     [&](const ShareLinkResult& result) { shared = result; });
    ASSERT_TRUE(main.RunUntil([&] { return shared.has_value(); }));
    EXPECT_EQ(shared->error, "");
    EXPECT_FALSE(shared->postId.empty());
}

TEST_F(NetSocialClientTest, AnUnknownIdentityIsRefusedByName) {
    NetSocialClient social(network, main.dispatcher, LoopbackSettings(server.Port()));
    std::optional<SocialLoginResult> login;
    social.LogInWithReadPermissions({"no-such-identity", "x"}, {"public_profile"},
                                    [&](const SocialLoginResult& result) { login = result; });
    ASSERT_TRUE(main.RunUntil([&] { return login.has_value(); }));
    EXPECT_FALSE(login->token);
    // The reason is matched by its error name alone, so the rest of the message may change.
    EXPECT_NE(login->error.find("SocialUserNotFound"), std::string::npos) << login->error;
    // A refused login must not leave a token behind in the client.
    EXPECT_FALSE(social.CurrentAccessToken());
}

}  // namespace
}  // namespace tiravel::net::testing
