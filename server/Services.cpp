#include "server/Services.h"

#if TIRAVEL_SERVER_WITH_REALTIME
#include "server/realtime/RealtimeEndpoints.h"
#endif
#if TIRAVEL_SERVER_WITH_CHAT
#include "server/chat/ChatEndpoints.h"
#endif

namespace tiravel::server {

void InstallServices(Server& server) {
    [[maybe_unused]] ServerContext& context = server.Context();
    [[maybe_unused]] EndpointRegistry& endpoints = server.Endpoints();
#if TIRAVEL_SERVER_WITH_REALTIME
    InstallRealtimeEndpoints(context, endpoints);
#endif
#if TIRAVEL_SERVER_WITH_CHAT
    InstallChatEndpoints(context, endpoints);
#endif
}

}  // namespace tiravel::server
