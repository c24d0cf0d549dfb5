#include "server/realtime/RealtimeEndpoints.h"

#include "server/TokenCheck.h"
#include "server/realtime/RealtimeService.h"
#include "wire/WireNames.h"

namespace tiravel::server {

void InstallRealtimeEndpoints(ServerContext& context, EndpointRegistry& endpoints) {
    RealtimeSettings settings;
    settings.appId = context.config.realtimeAppId;
    settings.witnessBoard = &context.rooms;
    TokenCheck tokenCheck = RealtimeTokenCheck(context.tokens);
    if (context.redis != nullptr) {
        settings.leasing = std::make_shared<RoomLeasing>(*context.redis, context.blockingWork,
                                                         context.peerAddress, context.config.roomLeaseLimit);
        // A member another process relays here comes with that process' ticket instead of a token.
        tokenCheck = [tokens = std::move(tokenCheck), leasing = settings.leasing](
                         std::string_view token, std::string_view userId, std::string_view appId) {
            return leasing->Tickets().Valid(token, userId) || tokens(token, userId, appId);
        };
    }
    endpoints.Register(std::string(wire::kRealtimePath),
                       std::make_shared<RealtimeService>(context.io.get_executor(), std::move(settings),
                                                         std::move(tokenCheck)));
}

}  // namespace tiravel::server
