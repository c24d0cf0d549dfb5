#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/realtime/MatchTable.h"
#include "server/realtime/Room.h"
#include "server/realtime/RoomEntrant.h"
#include "server/realtime/RoomLeasing.h"

namespace tiravel::server {

class RoomHub;

// A room and the event loop that is the only place it runs: the loop of the connection that opened it,
// which runs one handler at a time. A call from that loop runs at once (so an event of a member on the
// room's loop reaches the others without a hop); a call from elsewhere is posted there. Either way a
// caller's calls keep their order. After each change the room's listing goes back to the hub.
class RoomHost : public std::enable_shared_from_this<RoomHost> {
  public:
    // `executor` runs one handler at a time (a session's Executor()). A game room is refereed when
    // `matches` says how.
    RoomHost(RoomHub& hub, boost::asio::any_io_executor executor, std::string gameVersion, Room room,
             const MatchSettings* matches = nullptr);

    const std::string& GameVersion() const { return gameVersion; }

    // Admits the entrant, then hands this room to `entered` on the entrant's loop before the welcome
    // is sent. `refused` runs on the room's loop with the reason when the room says no. A random join passes
    // its expected properties, which the room checks again: its listing may have been out of date.
    void Enter(RoomEntrant entrant, bool created, std::optional<RoomProperties> expected,
               RoomEntryHandler entered, std::function<void(const RoomError&)> refused);
    // Leaves with the request `requestId`, or drops without one: a dropped member of a started match keeps
    // its seat a while.
    void Leave(std::uint64_t connectionId, std::optional<std::uint64_t> requestId);
    // The entrant's player takes back its seat in this room's running match, with its new connection; then
    // as Enter.
    void Rejoin(RoomEntrant entrant, RoomEntryHandler entered);
    // The entrant watches this room's running match; then as Enter.
    void Watch(RoomEntrant entrant, RoomEntryHandler entered);
    void Relay(std::uint64_t connectionId, RaiseEventCommand event);
    void SetProperties(std::uint64_t connectionId, std::uint64_t requestId, RoomProperties changed);
    void SetFlags(std::uint64_t connectionId, std::uint64_t requestId, SetRoomFlagsCommand flags);
    // Hands the room as the wallet sees it to `answer`, on the room's loop; empty once the room has ended.
    void Witness(std::function<void(std::optional<WitnessedRoom>)> answer);
    // Serves only while this process holds the room's lease, from now on. A new room serves while its
    // lease is being taken, as if held from the moment it was asked for. A `sharedTable` waits for players
    // in the queue of all the processes (its lease taken with its first seat) while it is open and visible.
    void HoldLease(RoomLeasing& leasing, bool sharedTable = false);

  private:
    void RemoveMember(std::uint64_t connectionId, std::optional<std::uint64_t> requestId);
    // Runs `admit` on the room's loop with the entrant's connection there; when it refuses, the entrant is
    // answered with its reason, else it is in the room.
    void ComeBack(RoomEntrant entrant, RoomEntryHandler entered,
                  std::function<std::optional<RoomError>(MatchTable&, const RoomEntrant&)> admit);
    void ReportListing();
    void FollowSharedTable(const RoomListing& listing);
    bool Serving() const;
    // The lease is gone: another process may host the room now, so its members are sent there (their
    // connections close, and their clients come back through the rejoin path).
    void StopServing();
    bool RefusedAsServers(std::uint64_t connectionId, std::uint64_t requestId,
                          const RoomProperties& changed) const;

    RoomHub& hub;
    const boost::asio::any_io_executor loop;
    const std::string gameVersion;
    Room room;  // touched on `loop` only
    // With leasing: the room's lease once taken; on `loop` only.
    RoomLeasing* leasing = nullptr;
    std::shared_ptr<HeldLease> lease;
    std::chrono::steady_clock::time_point leaseAskedAt;
    bool leaseLost = false;
    // A shared table still in the queue, and its members when the queue last heard of it.
    bool waitsInSharedQueue = false;
    int sharedQueueMembers = 0;
    // A game room's match; none for a room that only relays. Touched on `loop` only.
    std::unique_ptr<MatchTable> table;
};

}  // namespace tiravel::server
