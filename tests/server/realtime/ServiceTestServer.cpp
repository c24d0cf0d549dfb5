/*
 * Runs a server on a test database and gives tests WebSocket clients that have already sent their
 * connect request. The constructor fills the config, installs the services, runs the caller's hook
 * and starts the server, in that order. Each client then gets a token from the server's own
 * context, wrapped in the auth body that its service expects.
 */
#include "tests/server/realtime/ServiceTestServer.h"

#include <gtest/gtest.h>

#include "server/Services.h"

namespace tiravel::server::testing {

ServiceTestServer::ServiceTestServer(const std::function<void(Server&)>& configure) {
    ServerConfig config;
    // Port 0 has the system pick a free port, so servers running side by side do not collide;
    // clients ask Port() for it.
    config.listenPort = 0;
    config.databaseUrl = database.Url();
    config.networkThreads = 4;
    config.databaseThreads = 1;
    config.titleId = "7A3F1";
    config.realtimeAppId = kRealtimeAppId;
    config.chatAppId = kChatAppId;
    server = std::make_unique<Server>(config);
    InstallServices(*server);
    // The default argument is an empty function, and calling one would throw.
    if (configure) {
        configure(*server);
    }
    server->Start();
}

std::string ServiceTestServer::TokenFor(const std::string& playerId, const std::string& appId) {
    return server->Context().tokens.IssueRealtimeToken(playerId, appId).token;
}

nlohmann::json ServiceTestServer::RealtimeAuth(const std::string& playerId, const std::string& token,
                                               const std::string& appId, const std::string& version) {
    return {{"appId", appId},
            {"gameVersion", version},
            {"userId", playerId},
            {"auth", {{"username", playerId}, {"Token", token}}}};
}

nlohmann::json ServiceTestServer::ChatAuth(const std::string& playerId, const std::string& token,
                                           const std::string& appId, const std::string& version) {
    // Chat names the version field appVersion, where realtime has gameVersion.
    return {{"appId", appId},
            {"appVersion", version},
            {"userId", playerId},
            {"auth", {{"username", playerId}, {"Token", token}}}};
}

std::unique_ptr<WebSocketTestClient> ServiceTestServer::ConnectRealtime(const std::string& playerId,
                                                                        const std::string& path) {
    auto client = std::make_unique<WebSocketTestClient>(Port(), path);
    client->Ok("connect", RealtimeAuth(playerId, TokenFor(playerId)));
    return client;
}

std::unique_ptr<WebSocketTestClient> ServiceTestServer::ConnectChat(const std::string& playerId) {
    auto client = std::make_unique<WebSocketTestClient>(Port(), "/chat");
    // The token is for TokenFor's default, the realtime app id, while the body names the chat one.
    client->Ok("connect", ChatAuth(playerId, TokenFor(playerId)));
    return client;
}

}  // namespace tiravel::server::testing
