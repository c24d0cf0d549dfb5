/*
 * Tests the chat service over real WebSocket connections, with a new server for each test. User
 * signs a client in and gives it a status; requests then go through Ok or ErrorName, while pushes
 * are picked out by name with NextPush, as they arrive independently of replies. A check that no
 * push comes must be the last use of its client, because a read that times out closes the
 * connection.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "tests/server/realtime/ServiceTestServer.h"

namespace tiravel::server {
namespace {

using nlohmann::json;
using testing::ServiceTestServer;
using testing::WebSocketTestClient;
using namespace std::chrono_literals;

// How long to wait for a push that must not come. A passing test spends this time in full, so it
// is kept far below kTimeout.
constexpr auto kQuiet = 300ms;

// The complete data of a status push, so comparing with it also fails on an extra or missing
// field.
json Status(const std::string& user, int status) {
    return {{"user", user}, {"status", status}, {"gotMessage", false}, {"message", nullptr}};
}

class ChatServiceTest : public ::testing::Test {
  protected:
    std::unique_ptr<WebSocketTestClient> User(const std::string& id) {
        auto client = server.ConnectChat(id);
        const json subscribed = client->Ok("subscribe", {{"channels", {"invitationsChannel"}}});
        EXPECT_EQ(subscribed["results"], json({true}));
        // Gives the user a visible status, which is what a follower is told when adding this user.
        client->Ok("setStatus", {{"status", 2}});
        return client;
    }

    static json NextStatus(WebSocketTestClient& client) {
        const auto push = client.NextPush("statusUpdate");
        // Without a push this returns null, which fails the comparison with Status instead of
        // dereferencing an empty optional.
        return push ? push->at("data") : json();
    }

    ServiceTestServer server;
};

TEST_F(ChatServiceTest, FriendsHearOfEachStatusChangeAndOfGoingOffline) {
    auto ann = User("ann");
    auto bob = User("bob");
    auto cat = User("cat");

    // "dan" is accepted before he has ever connected, and following him takes effect once he does:
    // his status 2 is expected further down.
    ann->Ok("addFriends", {{"userIds", {"bob", "cat", "dan"}}});
    // Each added friend that has a status reports it; "dan" has never connected.
    std::set<std::string> reported;
    for (int i = 0; i < 2; ++i) {
        const json update = NextStatus(*ann);
        EXPECT_EQ(update["status"], 2);
        // The two reports may come in either order, so they are collected in a set. One user
        // reported twice would leave a single entry and fail the comparison.
        reported.insert(update.value("user", ""));
    }
    EXPECT_EQ(reported, (std::set<std::string>{"bob", "cat"}));

    bob->Ok("setStatus", {{"status", 6}});
    EXPECT_EQ(NextStatus(*ann), Status("bob", 6));
    cat.reset();  // dropped, not disconnected politely
    EXPECT_EQ(NextStatus(*ann), Status("cat", 0));
    auto dan = User("dan");
    EXPECT_EQ(NextStatus(*ann), Status("dan", 2));
    bob->Ok("setStatus", {{"status", 1}});  // invisible looks offline
    EXPECT_EQ(NextStatus(*ann), Status("bob", 0));

    // Nobody follows ann, so nobody hears of her.
    ann->Ok("setStatus", {{"status", 3}});
    // A push sent ahead of the ping reply is queued by Call while it waits, and NextPush searches
    // that queue first.
    dan->Ok("ping");
    EXPECT_FALSE(dan->NextPush("statusUpdate", kQuiet));
}

TEST_F(ChatServiceTest, RemovedFriendsAreNoLongerReported) {
    auto ann = User("ann");
    auto bob = User("bob");
    ann->Ok("addFriends", {{"userIds", {"bob"}}});
    // Takes the initial report out of the way; left unread, it would be found by the quiet check
    // at the end.
    EXPECT_EQ(NextStatus(*ann), Status("bob", 2));
    ann->Ok("removeFriends", {{"userIds", {"bob"}}});
    bob->Ok("setStatus", {{"status", 6}});
    // Bob's reply shows that the server has handled his requests, and ann's round trip then
    // collects a push already on its way to her.
    bob->Ok("ping");
    ann->Ok("ping");
    EXPECT_FALSE(ann->NextPush("statusUpdate", kQuiet));
}

TEST_F(ChatServiceTest, PrivateMessagesReachTheirRecipientAndEchoToTheSenderOnly) {
    auto ann = User("ann");
    auto bob = User("bob");
    auto cat = User("cat");
    // The text has separators of its own and must arrive unchanged, as the service is not to
    // interpret it.
    const std::string challenge = "INVITE_TO_PLAY_PRIVATE;Ann;2000;01234567";

    EXPECT_EQ(ann->Ok("sendPrivateMessage", {{"target", "bob"}, {"message", challenge}})["delivered"], true);
    const json received = bob->NextPush("privateMessage")->at("data");
    EXPECT_EQ(received["sender"], "ann");
    EXPECT_EQ(received["message"], challenge);
    const json echo = ann->NextPush("privateMessage")->at("data");
    EXPECT_EQ(echo["sender"], "ann");
    EXPECT_EQ(echo["message"], challenge);
    // Both sides must name the conversation alike, although each has a different partner in it.
    EXPECT_EQ(echo["channelName"], received["channelName"]);

    bob->Ok("sendPrivateMessage", {{"target", "cat"}, {"message", "hello"}});
    EXPECT_EQ(cat->NextPush("privateMessage")->at("data")["sender"], "bob");

    // To someone offline: nobody receives it but the sender sees its own message.
    EXPECT_EQ(cat->Ok("sendPrivateMessage", {{"target", "dan"}, {"message", "hi"}})["delivered"], false);
    // The earlier "hello" was already taken from cat's messages, so the next private message must
    // be her own echo.
    EXPECT_EQ(cat->NextPush("privateMessage")->at("data")["message"], "hi");
    ann->Ok("ping");
    // Ann's own echo was read above, so anything found here would be a message between the other
    // users.
    EXPECT_FALSE(ann->NextPush("privateMessage", kQuiet));
}

TEST_F(ChatServiceTest, ANewerConnectionOfTheSameUserReplacesTheOlderOne) {
    auto ann = User("ann");
    auto bob = User("bob");
    ann->Ok("addFriends", {{"userIds", {"bob"}}});
    EXPECT_EQ(NextStatus(*ann), Status("bob", 2));
    // Connects without User, whose setStatus could push a status to ann and spoil the last check.
    auto bobAgain = server.ConnectChat("bob");
    // Waits until the old connection has ended, so that the final check covers the effects of its
    // close.
    EXPECT_TRUE(bob->WaitForClose());
    bobAgain->Ok("sendPrivateMessage", {{"target", "ann"}, {"message", "back"}});
    EXPECT_EQ(ann->NextPush("privateMessage")->at("data")["message"], "back");
    // The old connection's close does not take the new one offline.
    ann->Ok("ping");
    EXPECT_FALSE(ann->NextPush("statusUpdate", kQuiet));
}

TEST_F(ChatServiceTest, WrongApplicationVersionOrTokenIsRefusedAndDisconnected) {
    const std::string token = server.TokenFor("ann");
    json otherUsername = ServiceTestServer::ChatAuth("ann", token);
    // The user id and token still belong to ann; only the username differs, so the mismatch alone
    // must cause the refusal.
    otherUsername["auth"]["username"] = "bob";
    struct Case {
        const char* what;
        json args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"realtime application id",
         ServiceTestServer::ChatAuth("ann", token, ServiceTestServer::kRealtimeAppId), "InvalidAppId"},
        {"wrong version", ServiceTestServer::ChatAuth("ann", token, ServiceTestServer::kChatAppId, "2.0"),
         "InvalidArguments"},
        {"another player's token", ServiceTestServer::ChatAuth("bob", token), "InvalidToken"},
        {"forged token", ServiceTestServer::ChatAuth("ann", token + "x"), "InvalidToken"},
        {"username that is not the user id", otherUsername, "InvalidToken"},
    };
    for (const Case& test : cases) {
        // A refused connect ends the connection, so each case needs its own client. The error is
        // read first, which shows that the answer is sent before the close.
        WebSocketTestClient client(server.Port(), "/chat");
        EXPECT_EQ(client.ErrorName("connect", test.args), test.error) << test.what;
        EXPECT_TRUE(client.WaitForClose()) << test.what;
    }
    // Requests made before signing in are refused without a disconnect: this one client gets three
    // answers in a row.
    WebSocketTestClient stranger(server.Port(), "/chat");
    EXPECT_EQ(stranger.ErrorName("sendPrivateMessage", {{"target", "ann"}, {"message", "x"}}), "NotSignedIn");
    // The sign-in check comes before the arguments are read.
    EXPECT_EQ(stranger.ErrorName("setStatus", {{"status", "busy"}}), "NotSignedIn");
    EXPECT_EQ(stranger.ErrorName("addFriends"), "NotSignedIn");
}

TEST_F(ChatServiceTest, AConnectThatCannotBeReadIsAnsweredAndClosesTheConnection) {
    const std::string token = server.TokenFor("ann");
    json noAuth = ServiceTestServer::ChatAuth("ann", token);
    noAuth.erase("auth");
    json numericToken = ServiceTestServer::ChatAuth("ann", token);
    numericToken["auth"]["Token"] = 12345;
    for (const json& args :
         {ServiceTestServer::ChatAuth(std::string(129, 'a'), token), noAuth, numericToken}) {
        // The 129-character id does not match ann's token either, yet the answer is
        // InvalidArguments and not InvalidToken, so the arguments are checked before the token.
        WebSocketTestClient client(server.Port(), "/chat");
        EXPECT_EQ(client.ErrorName("connect", args), "InvalidArguments") << args.dump();
        EXPECT_TRUE(client.WaitForClose()) << args.dump();
    }
}

TEST_F(ChatServiceTest, LimitsAndMalformedRequestsGetErrors) {
    auto ann = User("ann");
    std::vector<std::string> channels;
    for (int i = 0; i < 16; ++i) {
        channels.push_back("channel" + std::to_string(i));
    }
    // User has already subscribed to one channel, so these 16 would bring the client to 17.
    EXPECT_EQ(ann->ErrorName("subscribe", {{"channels", channels}}), "DataLimitExceeded");
    EXPECT_EQ(ann->ErrorName("sendPrivateMessage", {{"target", "bob"}, {"message", std::string(2001, 'x')}}),
              "DataLimitExceeded");
    EXPECT_EQ(ann->ErrorName("sendPrivateMessage", {{"target", "bob"}}), "InvalidArguments");
    // Just above 6, a status that other tests set successfully.
    EXPECT_EQ(ann->ErrorName("setStatus", {{"status", 7}}), "InvalidArguments");
    EXPECT_EQ(ann->ErrorName("addFriends", {{"userIds", "bob"}}), "InvalidArguments");
    EXPECT_EQ(ann->ErrorName("addFriends", {{"userIds", {""}}}), "InvalidArguments");
    EXPECT_EQ(ann->ErrorName("publish", json::object()), "UnknownOperation");
    // After all these errors the connection must still work; ping answers with an empty object,
    // not null.
    EXPECT_EQ(ann->Ok("ping"), json::object());
}

}  // namespace
}  // namespace tiravel::server
