/*
 * Builds the room service from the server's context and registers it under the realtime path.
 */
#include "server/realtime/RealtimeEndpoints.h"

#include "server/TokenCheck.h"
#include "server/realtime/RealtimeService.h"
#include "wire/WireNames.h"

namespace tiravel::server {

void InstallRealtimeEndpoints(ServerContext& context, EndpointRegistry& endpoints) {
    RealtimeSettings settings;
    settings.appId = context.config.realtimeAppId;
    // Only the address is handed over, so the context must outlive the service that uses its
    // board.
    settings.witnessBoard = &context.rooms;
    endpoints.Register(std::string(wire::kRealtimePath),
                       std::make_shared<RealtimeService>(context.io.get_executor(), std::move(settings),
                                                         RealtimeTokenCheck(context.tokens)));
}

}  // namespace tiravel::server
