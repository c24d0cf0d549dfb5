#pragma once

#include "server/EndpointRegistry.h"
#include "server/ServerContext.h"

namespace tiravel::server {

// Registers "/realtime": the room service, for the configured realtime application id, accepting the
// realtime tokens of the server's token service. Its game rooms are refereed, and paid through the wallet
// offered on the context's board.
void InstallRealtimeEndpoints(ServerContext& context, EndpointRegistry& endpoints);

}  // namespace tiravel::server
