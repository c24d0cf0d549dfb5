#include "server/realtime/RealtimeEndpoints.h"

#include "server/Secrets.h"
#include "server/TokenCheck.h"
#include "server/realtime/RealtimeService.h"
#include "wire/WireNames.h"

namespace tiravel::server {

void InstallRealtimeEndpoints(ServerContext& context, EndpointRegistry& endpoints) {
    RealtimeSettings settings;
    settings.appId = context.config.realtimeAppId;
    settings.witnessBoard = &context.rooms;
    if (context.redis != nullptr) {
        // A restarted process is a new holder: the rooms it held died with it.
        settings.leasing = std::make_shared<RoomLeasing>(*context.redis, context.blockingWork,
                                                         context.publicUrl + "/" + Secrets::RandomHex(4),
                                                         context.config.roomLeaseLimit);
    }
    endpoints.Register(std::string(wire::kRealtimePath),
                       std::make_shared<RealtimeService>(context.io.get_executor(), std::move(settings),
                                                         RealtimeTokenCheck(context.tokens)));
}

}  // namespace tiravel::server
