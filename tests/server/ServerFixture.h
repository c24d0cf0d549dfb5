#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "server/Server.h"
#include "tests/server/TestDatabase.h"
#include "tests/server/WebSocketTestClient.h"

namespace tiravel::server::testing {

// A clock that moves only when a test says so.
class ManualClock final : public Clock {
  public:
    TimePoint Now() const override { return TimePoint(std::chrono::milliseconds(milliseconds.load())); }
    void Advance(std::chrono::milliseconds step) { milliseconds += step.count(); }

  private:
    std::atomic<std::int64_t> milliseconds{1'800'000'000'000};
};

// A whole server with every service on a loopback port, on the database kind of the test parameter
// ("sqlite" or "postgresql"), with a manual clock and an outbox of its own.
class ServerFixture : public ::testing::TestWithParam<std::string> {
  public:
    static constexpr const char* kTitleId = "7A3F1";
    static constexpr const char* kRealtimeAppId = "3f2c9a4e-6b1d-4e8a-9c57-0d4b8e21a6f3";
    static constexpr const char* kChatAppId = "b81e5d02-94c7-4a3b-8f16-7e2d0c9a45b8";

    // Signs the client in as the guest `customId` (created when new) and returns the player id.
    static std::string SignInGuest(WebSocketTestClient& client, const std::string& customId);

  protected:
    void SetUp() override;
    void TearDown() override;
    // Adjusts the configuration before the server starts.
    virtual void Configure(ServerConfig& /*config*/) {}
    // Stops the server as SIGTERM does and starts it again on the same database, on a new port.
    void RestartServer();

    WebSocketTestClient Backend() const { return WebSocketTestClient(server->Port(), "/backend"); }
    WebSocketTestClient Social() const { return WebSocketTestClient(server->Port(), "/social"); }
    std::uint16_t Port() const { return server->Port(); }
    Storage& Store() const { return server->Context().storage; }
    MatchRecords& Records() const { return server->Context().matchRecords; }
    TokenService& Tokens() const { return server->Context().tokens; }
    RoomWitnessBoard& Rooms() const { return server->Context().rooms; }
    const std::filesystem::path& Outbox() const { return outbox->Path(); }
    // Where the server keeps its own files (the stand-ins' signing keys).
    const std::filesystem::path& DataFolder() const { return dataFolder->Path(); }

    ManualClock clock;

  private:
    void StartServer();

    ServerConfig config;
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<TemporaryDirectory> outbox;
    std::unique_ptr<TemporaryDirectory> dataFolder;
    std::unique_ptr<Server> server;
};

// Runs a ServerFixture suite on both storage engines.
#define TIRAVEL_ON_EVERY_DATABASE(Suite)                                                  \
    INSTANTIATE_TEST_SUITE_P(Databases, Suite, ::testing::Values("sqlite", "postgresql"), \
                             [](const ::testing::TestParamInfo<std::string>& info) { return info.param; })

}  // namespace tiravel::server::testing
