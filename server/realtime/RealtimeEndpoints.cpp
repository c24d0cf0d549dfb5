#include "server/realtime/RealtimeEndpoints.h"

#include "server/realtime/RealtimeService.h"

namespace tiravel::server {

void InstallRealtimeEndpoints(ServerContext& context, EndpointRegistry& endpoints) {
    RealtimeSettings settings;
    settings.appId = context.config.realtimeAppId;
    settings.witnessBoard = &context.rooms;
    TokenService& tokens = context.tokens;
    endpoints.Register(
        "/realtime", std::make_shared<RealtimeService>(
                         context.io.get_executor(), std::move(settings),
                         [&tokens](std::string_view token, std::string_view userId, std::string_view appId) {
                             return tokens.VerifyRealtimeToken(token, userId, appId);
                         }));
}

}  // namespace tiravel::server
