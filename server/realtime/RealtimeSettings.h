#pragma once

#include <chrono>
#include <memory>
#include <set>
#include <string>

#include "server/economy/RoomWitness.h"
#include "server/realtime/MatchTable.h"
#include "server/realtime/RealtimeLimits.h"
#include "server/realtime/RoomLeasing.h"

namespace tiravel::server {

// How this server's realtime room service is set up.
struct RealtimeSettings {
    std::string appId;                                       // the application id clients must connect with
    std::set<std::string, std::less<>> gameVersions{"1.4"};  // the versions served; each meets only itself
    // A peer that answers no heartbeat for this long is dropped, so that its room hears of it soon.
    std::chrono::seconds idleTimeout{15};
    // How long a connection survives in the background until its client says otherwise.
    std::chrono::milliseconds defaultBackgroundTimeout{60'000};
    RealtimeLimits limits;
    // Where the wallet asks about rooms and hears of leavers; none outside a whole server.
    RoomWitnessBoard* witnessBoard = nullptr;
    // With Redis: the leases by which this process hosts its rooms; none for a process on its own.
    std::shared_ptr<RoomLeasing> leasing;
    // How game rooms are refereed; without a wallet (`matches.bank`) they are relayed like any room.
    MatchSettings matches;
};

}  // namespace tiravel::server
