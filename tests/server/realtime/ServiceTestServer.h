#pragma once

#include <memory>
#include <string>

#include "server/Server.h"
#include "tests/server/TestDatabase.h"
#include "tests/server/WebSocketTestClient.h"

namespace tiravel::server::testing {

// A tiravel-server with every service of the build on a loopback port, for the realtime and chat tests.
class ServiceTestServer {
  public:
    static constexpr const char* kRealtimeAppId = "3f2c9a4e-6b1d-4e8a-9c57-0d4b8e21a6f3";
    static constexpr const char* kChatAppId = "b81e5d02-94c7-4a3b-8f16-7e2d0c9a45b8";
    static constexpr const char* kGameVersion = "1.4";

    // `configure` may register extra endpoints before the server starts.
    explicit ServiceTestServer(const std::function<void(Server&)>& configure = {});

    Server& Get() { return *server; }
    std::uint16_t Port() const { return server->Port(); }
    // A realtime token as the backend issues it to `playerId`.
    std::string TokenFor(const std::string& playerId, const std::string& appId = kRealtimeAppId);

    // A client on `path` that has passed the custom authentication as `playerId`.
    std::unique_ptr<WebSocketTestClient> ConnectRealtime(const std::string& playerId,
                                                         const std::string& path = "/realtime");
    std::unique_ptr<WebSocketTestClient> ConnectChat(const std::string& playerId);

    static nlohmann::json RealtimeAuth(const std::string& playerId, const std::string& token,
                                       const std::string& appId = kRealtimeAppId,
                                       const std::string& version = kGameVersion);
    static nlohmann::json ChatAuth(const std::string& playerId, const std::string& token,
                                   const std::string& appId = kChatAppId,
                                   const std::string& version = kGameVersion);

  private:
    TestDatabase database{"sqlite"};
    std::unique_ptr<Server> server;
};

}  // namespace tiravel::server::testing
