// Two server processes on one database and one Redis: what a player gets from one of them holds on the
// other, and what one of them counts against a player counts on the other too.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

INSTANTIATE_TEST_SUITE_P(Databases, TwoProcesses, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace tiravel::server::testing
