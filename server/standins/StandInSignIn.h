#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "server/Arguments.h"
#include "server/ServerContext.h"
#include "server/Session.h"
#include "server/TokenCheck.h"

namespace tiravel::server {

// How a connection to a stand-in (the store, the advert network) signs in: with the realtime token the
// backend issued to the player (`getRealtimeToken`), as the chat does. What a stand-in signs is then made
// for that player only.
class StandInSignIn {
  public:
    explicit StandInSignIn(ServerContext& context);

    // The `signIn` operation: {playerId, token}. A token of another player, another application or one
    // that has expired is refused as InvalidToken.
    nlohmann::json SignIn(Session& session, const Arguments& args) const;
    // The player `session` signed in as; NotSignedIn before. An `account` argument, when given, must be
    // that player, else AccessDenied.
    std::string SignedInAccount(const Session& session, const Arguments& args) const;

  private:
    const std::string realtimeAppId;
    const TokenCheck tokenCheck;
};

// A backend player id, as the stand-ins take it: 16 upper-case hexadecimal characters.
std::string PlayerIdArgument(const Arguments& args, std::string_view name);

}  // namespace tiravel::server
