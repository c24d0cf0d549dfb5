#include "server/chat/ChatEndpoints.h"

#include "server/chat/ChatService.h"

namespace tiravel::server {

void InstallChatEndpoints(ServerContext& context, EndpointRegistry& endpoints) {
    ChatSettings settings;
    settings.appId = context.config.chatAppId;
    settings.realtimeAppId = context.config.realtimeAppId;
    TokenService& tokens = context.tokens;
    endpoints.Register(
        "/chat", std::make_shared<ChatService>(
                     context.io.get_executor(), std::move(settings),
                     [&tokens](std::string_view token, std::string_view userId, std::string_view appId) {
                         return tokens.VerifyRealtimeToken(token, userId, appId);
                     }));
}

}  // namespace tiravel::server
