// Two server processes on one database and one Redis: what a player gets from one of them holds on the
// other, what one of them counts against a player counts on the other too, and players on different
// processes see each other online and reach each other in private.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/redis/RedisClient.h"
#include "tests/server/ServerFixture.h"
#include "tests/server/ServerProcess.h"
#include "tests/server/WebSocketTestClient.h"
#include "tests/server/redis/RedisServer.h"

namespace tiravel::server::testing {
namespace {

using nlohmann::json;

class TwoProcesses : public ServerProcessTest {
  protected:
    // Both processes, each with `arguments` besides Redis and the chat's application id.
    void Start(const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> words = {"--redis", redis.Url(), "--chat-app-id", ServerFixture::kChatAppId};
        words.insert(words.end(), arguments.begin(), arguments.end());
        first = std::make_unique<ServerProcess>(database->Url(), directory.Path(), words);
        second = std::make_unique<ServerProcess>(database->Url(), directory.Path(), words);
    }

    RedisServer redis;
    std::unique_ptr<ServerProcess> first;
    std::unique_ptr<ServerProcess> second;
};

json RealtimeConnect(const std::string& playerId, const std::string& token) {
    return {{"appId", ServerFixture::kRealtimeAppId},
            {"gameVersion", "1.4"},
            {"userId", playerId},
            {"auth", {{"username", playerId}, {"Token", token}}}};
}

json ChatConnect(const std::string& playerId, const std::string& token) {
    return {{"appId", ServerFixture::kChatAppId},
            {"appVersion", "1.4"},
            {"userId", playerId},
            {"auth", {{"username", playerId}, {"Token", token}}}};
}

TEST_P(TwoProcesses, ARealtimeTokenFromOneIsAcceptedByTheOtherForItsOwnerOnly) {
    Start();
    WebSocketTestClient backend(first->Port(), "/backend");
    const std::string playerId = ServerFixture::SignInGuest(backend, "guest-a");
    const std::string token =
        backend.Ok("getRealtimeToken", {{"appId", ServerFixture::kRealtimeAppId}}).value("token", "");

    WebSocketTestClient realtime(second->Port(), "/realtime");
    EXPECT_EQ(realtime.Ok("connect", RealtimeConnect(playerId, token)).value("userId", ""), playerId)
        << second->Log();
    WebSocketTestClient chat(second->Port(), "/chat");
    EXPECT_EQ(chat.Ok("connect", ChatConnect(playerId, token)).value("userId", ""), playerId);

    WebSocketTestClient otherBackend(second->Port(), "/backend");
    const std::string otherId = ServerFixture::SignInGuest(otherBackend, "guest-b");
    WebSocketTestClient impostor(second->Port(), "/realtime");
    EXPECT_EQ(impostor.ErrorName("connect", RealtimeConnect(otherId, token)), "InvalidAuthentication");
}

TEST_P(TwoProcesses, TheSignInAllowanceOfAnAddressIsOneForBoth) {
    Start({"--sign-in-attempts", "3"});
    for (ServerProcess* process : {first.get(), second.get(), first.get()}) {
        WebSocketTestClient backend(process->Port(), "/backend");
        ServerFixture::SignInGuest(backend, "guest-a");
    }
    for (ServerProcess* process : {second.get(), first.get()}) {
        WebSocketTestClient backend(process->Port(), "/backend");
        EXPECT_EQ(backend.ErrorName("loginWithCustomId",
                                    {{"titleId", ServerFixture::kTitleId}, {"customId", "guest-a"}}),
                  "TooManySignInAttempts");
    }
}

TEST_P(TwoProcesses, FailedPasswordsOfAnAccountCountOnBoth) {
    Start();
    WebSocketTestClient registering(first->Port(), "/backend");
    registering.Ok("register", {{"titleId", ServerFixture::kTitleId},
                                {"email", "ann@example.org"},
                                {"password", "right horse battery"},
                                {"username", "ann"}});
    // Ten wrong guesses, spread over both processes, lock the account on both.
    for (int guess = 0; guess < 10; ++guess) {
        WebSocketTestClient backend((guess % 2 == 0 ? first : second)->Port(), "/backend");
        EXPECT_EQ(backend.ErrorName("loginWithEmail", {{"titleId", ServerFixture::kTitleId},
                                                       {"email", "ann@example.org"},
                                                       {"password", "wrong " + std::to_string(guess)}}),
                  "InvalidEmailOrPassword");
    }
    for (ServerProcess* process : {first.get(), second.get()}) {
        WebSocketTestClient backend(process->Port(), "/backend");
        EXPECT_EQ(backend.ErrorName("loginWithEmail", {{"titleId", ServerFixture::kTitleId},
                                                       {"email", "ann@example.org"},
                                                       {"password", "right horse battery"}}),
                  "TooManySignInAttempts");
    }
}

// A player signed in on `process`, connected to its chat.
struct ChatPlayer {
    ChatPlayer(const ServerProcess& process, const std::string& guest)
        : backend(process.Port(), "/backend"), chat(process.Port(), "/chat") {
        id = ServerFixture::SignInGuest(backend, guest);
        const std::string token =
            backend.Ok("getRealtimeToken", {{"appId", ServerFixture::kRealtimeAppId}}).value("token", "");
        chat.Ok("connect", ChatConnect(id, token));
    }

    // The next status this player hears of `user`, -1 when none comes in time.
    int NextStatusOf(const std::string& user) {
        const std::optional<json> push = chat.NextPush("statusUpdate");
        if (!push || push->at("data").value("user", "") != user) {
            return -1;
        }
        return push->at("data").value("status", -1);
    }

    WebSocketTestClient backend;
    WebSocketTestClient chat;
    std::string id;
};

TEST_P(TwoProcesses, AFriendOnTheOtherProcessIsOnlineAndHisChangesFollow) {
    Start();
    ChatPlayer ann(*first, "guest-ann");
    auto bob = std::make_unique<ChatPlayer>(*second, "guest-bob");
    ann.chat.Ok("addFriends", {{"userIds", {bob->id}}});
    EXPECT_EQ(ann.NextStatusOf(bob->id), 2) << "online, on the other process";
    bob->chat.Ok("setStatus", {{"status", 6}});
    EXPECT_EQ(ann.NextStatusOf(bob->id), 6);
    bob->chat.Ok("setStatus", {{"status", 1}});
    EXPECT_EQ(ann.NextStatusOf(bob->id), 0) << "invisible looks offline";
    bob->chat.Ok("setStatus", {{"status", 2}});
    EXPECT_EQ(ann.NextStatusOf(bob->id), 2);
    const std::string bobId = bob->id;
    bob.reset();
    EXPECT_EQ(ann.NextStatusOf(bobId), 0) << "gone";
}

// Waits (bounded) until Redis holds `key`, a set of `members` (0: any key).
void AwaitKey(RedisClient& redis, const std::string& key, long long members = 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    const auto present = [&] {
        return members == 0 ? redis.Command({"EXISTS", key}).integer == 1
                            : redis.Command({"SCARD", key}).integer == members;
    };
    while (!present() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST_P(TwoProcesses, PresenceComesBackWithARedisThatRestartedEmpty) {
    Start();
    ChatPlayer ann(*first, "guest-ann");
    ChatPlayer bob(*second, "guest-bob");
    ann.chat.Ok("addFriends", {{"userIds", {bob.id}}});
    EXPECT_EQ(ann.NextStatusOf(bob.id), 2);
    redis.Restart();
    RedisClient directory(RedisAddress::Parse(redis.Url()));
    AwaitKey(directory, "tiravel:chat:presence:" + bob.id);
    AwaitKey(directory, "tiravel:chat:watchers:" + bob.id, 1);
    bob.chat.Ok("setStatus", {{"status", 6}});
    EXPECT_EQ(ann.NextStatusOf(bob.id), 6);
    AwaitKey(directory, "tiravel:chat:presence:" + ann.id);
    EXPECT_EQ(bob.chat.Ok("sendPrivateMessage", {{"target", ann.id}, {"message", "still here"}})["delivered"],
              true);
    EXPECT_EQ(ann.chat.NextPush("privateMessage")->at("data")["message"], "still here");
}

TEST_P(TwoProcesses, AFriendWhoComesOnlineOnTheOtherProcessIsHeardOf) {
    Start();
    // Bob's account first, so that Ann can follow him before he is online.
    WebSocketTestClient bobsBackend(second->Port(), "/backend");
    const std::string bobId = ServerFixture::SignInGuest(bobsBackend, "guest-bob");
    ChatPlayer ann(*first, "guest-ann");
    ann.chat.Ok("addFriends", {{"userIds", {bobId}}});
    ChatPlayer bob(*second, "guest-bob");
    EXPECT_EQ(ann.NextStatusOf(bobId), 2) << "the first news of him, not an offline one before it";
    ann.chat.Ok("removeFriends", {{"userIds", {bobId}}});
    bob.chat.Ok("setStatus", {{"status", 3}});
    ann.chat.Ok("ping");
    // Waiting for nothing ends the test client's connection: this comes last.
    EXPECT_FALSE(ann.chat.NextPush("statusUpdate", std::chrono::milliseconds(300))) << "no longer followed";
}

TEST_P(TwoProcesses, AFriendWhoseProcessDiedIsNotShownOnline) {
    Start();
    auto bob = std::make_unique<ChatPlayer>(*second, "guest-bob");
    const std::string bobId = bob->id;
    // Once his process has told Redis that he is online, it dies without a word to anyone.
    RedisClient directory(RedisAddress::Parse(redis.Url()));
    AwaitKey(directory, "tiravel:chat:presence:" + bobId);
    second->Signal(SIGKILL);
    bob.reset();
    ChatPlayer ann(*first, "guest-ann");
    EXPECT_EQ(ann.chat.Ok("sendPrivateMessage", {{"target", bobId}, {"message", "there?"}})["delivered"],
              false);
    ann.chat.Ok("addFriends", {{"userIds", {bobId}}});
    ann.chat.Ok("ping");
    // Waiting for nothing ends the test client's connection: this comes last.
    EXPECT_FALSE(ann.chat.NextPush("statusUpdate", std::chrono::milliseconds(500)));
}

TEST_P(TwoProcesses, ANewerConnectionOnTheOtherProcessReplacesTheOlderOne) {
    Start();
    ChatPlayer bob(*first, "guest-bob");
    ChatPlayer ann(*first, "guest-ann");
    ann.chat.Ok("addFriends", {{"userIds", {bob.id}}});
    EXPECT_EQ(ann.NextStatusOf(bob.id), 2);
    ChatPlayer bobAgain(*second, "guest-bob");
    EXPECT_TRUE(bob.chat.WaitForClose()) << first->Log();
    EXPECT_EQ(ann.chat.Ok("sendPrivateMessage", {{"target", bob.id}, {"message", "which one?"}})["delivered"],
              true);
    EXPECT_EQ(bobAgain.chat.NextPush("privateMessage")->at("data")["message"], "which one?");
    // The old connection's process no longer speaks for him: his status is the new one's.
    bobAgain.chat.Ok("setStatus", {{"status", 6}});
    EXPECT_EQ(ann.NextStatusOf(bob.id), 6);
}

TEST_P(TwoProcesses, AChallengeAndAChatMessageCrossToTheOtherProcess) {
    Start();
    ChatPlayer ann(*first, "guest-ann");
    ChatPlayer bob(*second, "guest-bob");
    const std::string challenge = "INVITE_TO_PLAY_PRIVATE;Ann;2000;01234567";
    EXPECT_EQ(ann.chat.Ok("sendPrivateMessage", {{"target", bob.id}, {"message", challenge}})["delivered"],
              true);
    const std::optional<json> received = bob.chat.NextPush("privateMessage");
    ASSERT_TRUE(received) << second->Log();
    EXPECT_EQ(received->at("data")["sender"], ann.id);
    EXPECT_EQ(received->at("data")["message"], challenge);
    EXPECT_EQ(ann.chat.NextPush("privateMessage")->at("data")["message"], challenge) << "the sender's echo";

    EXPECT_EQ(bob.chat.Ok("sendPrivateMessage", {{"target", ann.id}, {"message", "on my way"}})["delivered"],
              true);
    EXPECT_EQ(ann.chat.NextPush("privateMessage")->at("data")["message"], "on my way");

    // To a player online nowhere: the sender sees its own message, and that nobody got it.
    WebSocketTestClient cats(first->Port(), "/backend");
    const std::string catId = ServerFixture::SignInGuest(cats, "guest-cat");
    EXPECT_EQ(bob.chat.Ok("sendPrivateMessage", {{"target", catId}, {"message", "hi"}})["delivered"], false);
}

INSTANTIATE_TEST_SUITE_P(Databases, TwoProcesses, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace tiravel::server::testing
