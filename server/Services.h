#pragma once

#include "server/Server.h"

namespace tiravel::server {

// Installs every service of this build into the server: the backend and the social-login stand-in,
// and the realtime and chat services when they are part of the build. Call once, before Start().
void InstallServices(Server& server);

}  // namespace tiravel::server
