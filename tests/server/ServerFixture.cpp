/*
 * Builds and tears down the complete server that a parameterised test talks to: database and
 * temporary directories come first, then the configuration that points at them, then the server.
 * The configuration is kept between starts, so a restart meets the same data. On the way down the
 * server goes before the database it uses.
 */
#include "tests/server/ServerFixture.h"

#include "server/Services.h"

namespace tiravel::server::testing {

void ServerFixture::SetUp() {
    TIRAVEL_REQUIRE_DATABASE(GetParam());
    database = std::make_unique<TestDatabase>(GetParam());
    outbox = std::make_unique<TemporaryDirectory>();
    dataFolder = std::make_unique<TemporaryDirectory>();
    config.listenPort = 0;
    config.databaseUrl = database->Url();
    config.outboxDirectory = outbox->Path();
    config.titleId = kTitleId;
    config.realtimeAppId = kRealtimeAppId;
    config.chatAppId = kChatAppId;
    config.socialStandIn = true;
    config.storeStandIn = true;
    config.advertsStandIn = true;
    config.dataDirectory = dataFolder->Path();
    config.networkThreads = 2;
    config.databaseThreads = 2;
    // Runs after the defaults are filled in and before the start, so an override can replace any
    // of them and still take effect.
    Configure(config);
    StartServer();
}

void ServerFixture::StartServer() {
    server = std::make_unique<Server>(config, clock);
    InstallServices(*server);
    server->Start();
}

void ServerFixture::RestartServer() {
    server.reset();
    StartServer();
}

void ServerFixture::TearDown() {
    server.reset();
    database.reset();
    dataFolder.reset();
}

std::string ServerFixture::SignInGuest(WebSocketTestClient& client, const std::string& customId) {
    const nlohmann::json result = client.Ok(
        "loginWithCustomId", {{"titleId", kTitleId}, {"customId", customId}, {"createAccount", true}});
    return result.value("playerId", "");
}

}  // namespace tiravel::server::testing
