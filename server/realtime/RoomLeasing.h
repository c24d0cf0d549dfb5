#pragma once

#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "server/realtime/PeerTickets.h"
#include "server/realtime/RedisRoomDirectory.h"
#include "server/redis/LeaseRenewer.h"

namespace tiravel::server {

// A seat at a public table shared by all the processes.
struct TableSeat {
    std::string name;
    std::string hostAddress;  // HOST:PORT of the process that hosts it
    bool here = false;        // hosted by this process
    bool opened = false;      // a new table: this process opens its room now
};

// With Redis, the lease by which this process hosts each of its rooms: a room serves only while its
// lease is held, so a process that stalled or was cut off past the limit serves nothing of a room that
// another process may have picked up. A named room (a private code) claims its name among all the
// processes first. Works on the blocking work pool.
class RoomLeasing {
  public:
    // `peerAddress` (HOST:PORT) is where the other processes reach this one; `limit` is a lease's time
    // limit. Blocks for Redis once, for the key of the tickets all the processes share.
    RoomLeasing(RedisClient& redis, boost::asio::thread_pool& blockingWork, const std::string& peerAddress,
                std::chrono::milliseconds limit);

    const PeerTickets& Tickets() const { return tickets; }
    std::chrono::milliseconds Limit() const { return limit; }

    // Where the room of that name is hosted when it is on another process: `done` gets that process'
    // address (HOST:PORT) on a work pool thread, empty when no process, or this one, hosts it.
    void HostElsewhere(const std::string& gameVersion, const std::string& name,
                       std::function<void(std::optional<std::string>)> done);

    // A seat at the oldest public table of this match filter waiting on any process, or, when none waits,
    // a new table of `seats` seats that this process opens under `newName` (`seats` 0: none opens).
    // `done` gets it on a work pool thread, its host as HOST:PORT; empty when no table waits and none
    // opened (or Redis did not answer).
    void TakeTableSeat(const std::string& gameVersion, const std::string& filter, int seats,
                       const std::string& newName, std::function<void(std::optional<TableSeat>)> done);
    // A member left a shared table that still waits: its seat is offered again.
    void ReturnTableSeat(const std::string& gameVersion, const std::string& name);
    // The shared table waits no longer (started, closed or hidden).
    void CloseTable(const std::string& gameVersion, const std::string& name);

    // Claims a room name for this process in the shared directory, with the room's lease; `done` gets
    // false on a work pool thread when another process holds the name (or Redis did not answer).
    void ClaimName(const std::string& gameVersion, const std::string& name, std::function<void(bool)> done);
    // Registers a room and its match in the shared directory and takes its lease (kept, when this
    // process claimed its name already); `done` gets the lease on a work pool thread, null when another
    // process holds the name or Redis did not answer. `lost` runs once when it is lost later.
    void Take(const std::string& gameVersion, const std::string& name, const std::string& matchId,
              std::function<void()> lost, std::function<void(std::shared_ptr<HeldLease>)> done);
    // The room has ended: its lease goes, and its name.
    void Release(const std::string& gameVersion, const std::string& name, std::shared_ptr<HeldLease> lease);

  private:
    // Runs `step` on the work pool; a Redis failure is logged with `what` and ends there.
    void InBackground(std::string what, std::function<void()> step);

    boost::asio::thread_pool& blockingWork;
    const std::chrono::milliseconds limit;
    RedisRoomDirectory directory;
    RedisLeases leases;
    LeaseRenewer renewer;  // its holder: the peer address, then '/' and a random part for this start
    PeerTickets tickets;
};

}  // namespace tiravel::server
