/*
 * Fills the chat settings with the two application ids from the server's configuration, leaves the
 * rest at their defaults, and registers one chat service that runs on the context's executor.
 */
#include "server/chat/ChatEndpoints.h"

#include "server/TokenCheck.h"
#include "server/chat/ChatService.h"
#include "wire/WireNames.h"

namespace tiravel::server {

void InstallChatEndpoints(ServerContext& context, EndpointRegistry& endpoints) {
    ChatSettings settings;
    settings.appId = context.config.chatAppId;
    settings.realtimeAppId = context.config.realtimeAppId;
    endpoints.Register(std::string(wire::kChatPath),
                       std::make_shared<ChatService>(context.io.get_executor(), std::move(settings),
                                                     RealtimeTokenCheck(context.tokens)));
}

}  // namespace tiravel::server
