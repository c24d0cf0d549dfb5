#pragma once

#include <map>
#include <string_view>

#include "server/Arguments.h"
#include "server/BlockingService.h"
#include "server/ServerContext.h"
#include "server/economy/Catalogue.h"
#include "server/standins/SigningKey.h"
#include "server/standins/StandInSignIn.h"

namespace tiravel::server {

// The store stand-in ("/store"), for the desktop: it sells the catalogue's store products and signs a
// receipt for every purchase with its own key, which never leaves the server, as a real store would.
// A purchase is made for the player the connection signed in as (StandInSignIn). Nothing is charged: on a
// server others reach it gives coins to whoever asks, which is why it is served only when the operator asks
// for it. The wallet's `purchase` credits a receipt once.
class StoreService final : public BlockingService {
  public:
    StoreService(ServerContext& context, Catalogue catalogue, SigningKey key);

  protected:
    bool Knows(std::string_view op) const override { return operations.contains(op); }
    nlohmann::json Run(Session& session, const Request& request) override;

  private:
    using Operation = nlohmann::json (StoreService::*)(Session&, const Arguments&);

    nlohmann::json SignIn(Session& session, const Arguments& args);
    nlohmann::json GetProducts(Session& session, const Arguments& args);
    nlohmann::json GetPublicKey(Session& session, const Arguments& args);
    nlohmann::json Buy(Session& session, const Arguments& args);

    ServerContext& context;
    const Catalogue catalogue;
    const SigningKey key;
    const StandInSignIn signIn;
    const std::map<std::string_view, Operation, std::less<>> operations;
};

}  // namespace tiravel::server
