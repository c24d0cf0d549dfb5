#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace tiravel::server {

// A room as the processes of one service know it: its name and the address of the process that hosts
// it (its host, as the other processes reach it).
struct RoomPlace {
    std::string name;
    std::string host;
    bool opened = false;  // the take opened this table: the caller hosts it now
};

// What the processes of one service share about their rooms, next to each process' own RoomDirectory:
// which process hosts each room (by name and by match id), the public tables that wait for players,
// and the private codes. Every call blocks for a round trip to the shared store (the blocking work
// pool, never a network loop) and throws when the store cannot be reached.
class SharedRoomDirectory {
  public:
    virtual ~SharedRoomDirectory() = default;

    // A seat at the oldest table of this version and match filter ("m") that waits for players; when
    // none waits, a new table of `seats` seats, opened under `newName` on `host`. One step for all
    // processes at once, so that takers racing on several processes fill one table before the next opens.
    // With `seats` 0 no table opens: the place's name is empty when none waits.
    virtual RoomPlace TakeTableSeat(const std::string& version, const std::string& filter, int seats,
                                    const std::string& newName, const std::string& host,
                                    const std::string& matchId) = 0;
    // A member left a table that still waits: its seat is offered again.
    virtual void ReturnTableSeat(const std::string& version, const std::string& name) = 0;
    // The table waits no longer (started, closed or hidden); its room goes on.
    virtual void CloseTable(const std::string& version, const std::string& name) = 0;

    // Registers a named room (a private code) on `host`, and its match when `matchId` is not empty;
    // false when a room of that name exists on another host. Its host may claim it again, to add the
    // match.
    virtual bool ClaimName(const std::string& version, const std::string& name, const std::string& host,
                           const std::string& matchId) = 0;
    // The host of the room of that name, or of the room playing that match; empty when there is none
    // or its host stopped holding it.
    virtual std::optional<std::string> HostOf(const std::string& version, const std::string& name) = 0;
    virtual std::optional<std::string> HostOfMatch(const std::string& matchId) = 0;
    // The room has ended on `host`: its name is free again. Nothing happens when another host has
    // claimed the name since.
    virtual void Forget(const std::string& version, const std::string& name, const std::string& host) = 0;
};

}  // namespace tiravel::server
