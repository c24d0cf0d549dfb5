#pragma once

#include <chrono>
#include <cstddef>

#include "wire/WireNames.h"

namespace tiravel::server {

// Bounds of the realtime room service; docs/protocol.md lists them. Tests and the load program shrink
// or widen them.
struct RealtimeLimits {
    std::size_t maxRooms = 20000;  // rooms open at once on this server
    int maxPlayersPerRoom = 16;    // the largest maxPlayers a room may ask for
    // Rooms one account has opened that are still open, over all its connections: one account cannot
    // take the server's rooms from everyone else.
    std::size_t maxRoomsPerAccount = 4;
    std::size_t maxRoomNameLength = 64;
    std::size_t maxProperties = 32;  // custom properties of one room
    std::size_t maxPropertyKeyLength = 32;
    std::size_t maxPropertyStringLength = 4096;
    std::size_t maxPropertyBytes = 16 * 1024;  // keys and string values of one room together
    std::size_t maxEventStringLength = 4096;
    double eventsPerSecond = wire::kEventsPerSecond;  // per client, with bursts of `eventBurst`
    double eventBurst = wire::kEventBurst;
    std::size_t maxUserIdLength = 128;
    // How long a client may ask its connection to survive while its app is in the background.
    std::chrono::seconds maxBackgroundTimeout{600};
    // How many rooms a random join tries when the first ones filled up in the meantime.
    int randomJoinAttempts = 8;
};

}  // namespace tiravel::server
