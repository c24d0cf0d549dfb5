#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/MainThreadDispatcher.h"
#include "platform/PictureDecoder.h"
#include "platform/net/NetAdvertService.h"
#include "platform/net/NetChatClient.h"
#include "platform/net/NetGameBackend.h"
#include "platform/net/NetPictureDownloader.h"
#include "platform/net/NetRealtimeClient.h"
#include "platform/net/NetSocialClient.h"
#include "platform/net/NetStoreService.h"
#include "platform/net/NetworkThread.h"

namespace tiravel::net {

// Every client of one tiravel-server, on the process's one network thread: what the program wires into
// the game's services. Destroying it closes the connections; nothing of theirs runs afterwards.
class NetServices {
  public:
    // `extraPictureOrigins`: further addresses of the same server's pictures ("https://play.example.org"
    // when the server's public address differs from the one connected to).
    NetServices(MainThreadDispatcher& dispatcher, ClientSettings settings, const IPictureDecoder& decoder,
                std::vector<std::string> extraPictureOrigins = {})
        : network_(dispatcher),
          dispatcher_(dispatcher),
          settings_(std::move(settings)),
          backend_(network_, dispatcher, settings_),
          realtime_(network_, dispatcher, settings_),
          social_(network_, dispatcher, settings_),
          store_(network_, dispatcher, settings_, backend_),
          adverts_(network_, dispatcher, settings_, backend_),
          pictures_(network_, dispatcher, decoder, Origins(settings_, std::move(extraPictureOrigins)), {},
                    settings_.trustedCertificate) {}

    IGameBackend& Backend() { return backend_; }
    IRealtimeClient& Realtime() { return realtime_; }
    ISocialClient& Social() { return social_; }
    ISocialLoginClient& SocialLogin() { return social_; }
    IPictureDownloader& Pictures() { return pictures_; }
    // The store and advert stand-ins; the game gives them its store dialog and advert display.
    NetStoreService& Store() { return store_; }
    NetAdvertService& Adverts() { return adverts_; }
    // The chat service takes its listener when it is made, and the game makes one per connection.
    std::unique_ptr<IChatClient> MakeChatClient(IChatListener& listener) {
        return std::make_unique<NetChatClient>(network_, dispatcher_, settings_, listener);
    }

  private:
    static PictureAddressPolicy Origins(const ClientSettings& settings, std::vector<std::string> extra) {
        extra.push_back(settings.server.HttpBase());
        return PictureAddressPolicy(std::move(extra));
    }

    // Declared first, so destroyed last: the clients close their connections while the thread still runs.
    NetworkThread network_;
    MainThreadDispatcher& dispatcher_;
    ClientSettings settings_;
    NetGameBackend backend_;
    NetRealtimeClient realtime_;
    NetSocialClient social_;
    NetStoreService store_;
    NetAdvertService adverts_;
    NetPictureDownloader pictures_;
};

}  // namespace tiravel::net
