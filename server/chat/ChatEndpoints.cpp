/*
 * Builds one ChatService from the configured application ids and registers it under the chat path.
 * With Redis in the context it first gets a relay, because the hub must know its relay before the
 * first connection arrives.
 */
#include "server/chat/ChatEndpoints.h"

#include "server/TokenCheck.h"
#include "server/chat/ChatService.h"
#include "server/chat/RedisChatRelay.h"
#include "wire/WireNames.h"

namespace tiravel::server {

void InstallChatEndpoints(ServerContext& context, EndpointRegistry& endpoints) {
    ChatSettings settings;
    settings.appId = context.config.chatAppId;
    settings.realtimeAppId = context.config.realtimeAppId;
    auto chat = std::make_shared<ChatService>(context.io.get_executor(), std::move(settings),
                                              RealtimeTokenCheck(context.tokens));
    if (context.redis != nullptr) {
        // The lambda's reference to the context is used within UseRelay, which calls it at once.
        chat->UseRelay([&context](ChatHub& hub) {
            return std::make_unique<RedisChatRelay>(*context.redis, context.blockingWork.get_executor(), hub);
        });
    }
    endpoints.Register(std::string(wire::kChatPath), std::move(chat));
}

}  // namespace tiravel::server
