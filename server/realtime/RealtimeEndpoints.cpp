#include "server/realtime/RealtimeEndpoints.h"

#include "server/TokenCheck.h"
#include "server/realtime/RealtimeService.h"
#include "server/realtime/WalletMatchBank.h"
#include "wire/WireNames.h"

namespace tiravel::server {

void InstallRealtimeEndpoints(ServerContext& context, EndpointRegistry& endpoints) {
    RealtimeSettings settings;
    settings.appId = context.config.realtimeAppId;
    settings.witnessBoard = &context.rooms;
    settings.matches.turnTime = context.config.turnTime;
    settings.matches.clock = MatchClock(context.config.matchClockRate);
    settings.matches.blockingWork = &context.blockingWork;
    settings.matches.bank = std::make_shared<WalletMatchBank>(context.rooms);
    endpoints.Register(std::string(wire::kRealtimePath),
                       std::make_shared<RealtimeService>(context.io.get_executor(), std::move(settings),
                                                         RealtimeTokenCheck(context.tokens)));
}

}  // namespace tiravel::server
