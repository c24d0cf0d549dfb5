#pragma once

#include "server/EndpointRegistry.h"
#include "server/ServerContext.h"

namespace tiravel::server {

// Registers "/chat": presence and private messages for the configured chat application id, accepting
// the realtime tokens of the server's token service.
void InstallChatEndpoints(ServerContext& context, EndpointRegistry& endpoints);

}  // namespace tiravel::server
