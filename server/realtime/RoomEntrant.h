#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/Session.h"

namespace tiravel::server {

class RoomHost;

// A connection asking to enter a room or the lobby, and the request it asked with.
struct RoomEntrant {
    std::shared_ptr<Session> session;
    std::string userId;
    std::string gameVersion;
    std::uint64_t requestId = 0;
};

// Runs on the entrant's event loop once the attempt is over: the room it is now in, or null.
using RoomEntryHandler = std::function<void(std::shared_ptr<RoomHost>)>;

}  // namespace tiravel::server
