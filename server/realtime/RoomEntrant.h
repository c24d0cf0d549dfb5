#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/Session.h"

namespace tiravel::server {

class RoomHost;

// Brings an entrant's connection over to a room's event loop (`loop`) when it can, then runs `enter` on
// that loop. Called on any thread.
using RoomRelocation =
    std::function<void(const boost::asio::any_io_executor& loop, std::function<void()> enter)>;

// A connection asking to enter a room or the lobby, and the request it asked with.
struct RoomEntrant {
    std::shared_ptr<Session> session;
    std::string userId;
    std::string gameVersion;
    std::uint64_t requestId = 0;
    // Empty: the connection stays where it is and talks to the room across loops.
    RoomRelocation relocate = nullptr;
    // Runs on the entrant's loop, before the attempt's end, when the room it joins (by name, or a shared
    // public table) is hosted by another process (HOST:PORT); empty: such a room counts as missing.
    std::function<void(std::string hostAddress, std::string roomName)> forward = nullptr;
    // Called on the room's loop when the room takes the connection out itself (a refereed room's stake it
    // cannot pay); the connection is then outside any room.
    std::function<void()> removed = nullptr;
};

// Runs on the entrant's event loop once the attempt is over: the room it is now in, or null.
using RoomEntryHandler = std::function<void(std::shared_ptr<RoomHost>)>;

}  // namespace tiravel::server
