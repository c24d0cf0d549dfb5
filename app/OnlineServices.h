#pragma once

#include <string>

#include "platform/CredentialStore.h"
#include "platform/PictureDecoder.h"
#include "platform/net/NetServices.h"
#include "platform/net/ServerAddress.h"

namespace tiravel {

class Engine;

// The game's connection to one tiravel-server: the clients of its services and this device's secrets
// kept for that server alone. Wires itself into the engine's services while it lives.
class OnlineServices {
  public:
    OnlineServices(Engine& engine, const net::ServerAddress& server, ICredentialStore& deviceSecrets,
                   const IPictureDecoder& pictures);
    ~OnlineServices();
    OnlineServices(const OnlineServices&) = delete;
    OnlineServices& operator=(const OnlineServices&) = delete;

    const net::ServerAddress& server() const { return server_; }
    // The store's purchase dialog and the advert display the window draws (none: purchases and adverts
    // fail with an error text).
    void UseStandInViews(IStorePrompt* storePrompt, IAdvertDisplay* advertDisplay);

  private:
    // The chat service gets a new client for every connection, from the same server's clients.
    class ChatFactory : public IChatClientFactory {
      public:
        explicit ChatFactory(net::NetServices& clients) : clients_(clients) {}
        std::unique_ptr<IChatClient> Create(IChatListener& listener) override {
            return clients_.MakeChatClient(listener);
        }

      private:
        net::NetServices& clients_;
    };

    Engine& engine_;
    net::ServerAddress server_;
    net::NetServices clients_;
    ServerCredentialStore credentials_;
    ChatFactory chat_{clients_};
};

}  // namespace tiravel
