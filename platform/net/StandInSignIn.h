#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/net/RpcConnection.h"
#include "platform/services/GameBackend.h"

namespace tiravel::net {

// Makes `op` on a stand-in's connection (/store, /ads) as the player `playerId`: the backend, signed in
// as that player, issues a realtime token, the connection signs in with it (`signIn` of docs/protocol.md)
// and then makes the request. A failure of any step reaches `onReply` as its error. Signing in before
// every such request keeps a connection that was lost and opened again signed in.
void RequestAsPlayer(IGameBackend& backend, const std::shared_ptr<RpcConnection>& connection,
                     const std::string& playerId, std::string_view op, nlohmann::json args,
                     RpcConnection::ReplyHandler onReply);

}  // namespace tiravel::net
