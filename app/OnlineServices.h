#pragma once

#include <memory>
#include <string>

#include "platform/CredentialStore.h"
#include "platform/net/NetChatClient.h"
#include "platform/net/NetGameBackend.h"
#include "platform/net/NetRealtimeClient.h"
#include "platform/net/NetSocialClient.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/ServerAddress.h"

namespace tiravel {

class Engine;

// The game's connection to one tiravel-server: the network thread, the clients of its backend, realtime
// and social services, and this device's secrets kept for that server alone. Wires itself into the
// engine's services while it lives.
class OnlineServices {
  public:
    OnlineServices(Engine& engine, const net::ServerAddress& server, ICredentialStore& deviceSecrets);
    ~OnlineServices();
    OnlineServices(const OnlineServices&) = delete;
    OnlineServices& operator=(const OnlineServices&) = delete;

    const net::ServerAddress& server() const { return server_; }
    IGameBackend& backend() { return backend_; }

  private:
    class ChatFactory : public IChatClientFactory {
      public:
        ChatFactory(net::NetworkThread& thread, MainThreadDispatcher& dispatcher, net::ClientSettings settings)
            : thread_(thread), dispatcher_(dispatcher), settings_(std::move(settings)) {}
        std::unique_ptr<IChatClient> Create(IChatListener& listener) override {
            return std::make_unique<net::NetChatClient>(thread_, dispatcher_, settings_, listener);
        }

      private:
        net::NetworkThread& thread_;
        MainThreadDispatcher& dispatcher_;
        net::ClientSettings settings_;
    };

    Engine& engine_;
    net::ServerAddress server_;
    net::NetworkThread thread_;
    net::NetGameBackend backend_;
    net::NetRealtimeClient realtime_;
    net::NetSocialClient social_;
    ServerCredentialStore credentials_;
    ChatFactory chat_;
};

}  // namespace tiravel
