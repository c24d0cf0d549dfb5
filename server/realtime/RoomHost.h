#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/strand.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/realtime/Room.h"
#include "server/realtime/RoomEntrant.h"

namespace tiravel::server {

class RoomHub;

// A room and the strand that is the only place it runs. Every call posts onto that strand, so callers
// on any thread keep their own order; after each change the room's listing goes back to the hub.
class RoomHost : public std::enable_shared_from_this<RoomHost> {
  public:
    RoomHost(RoomHub& hub, boost::asio::any_io_executor executor, std::string gameVersion, Room room);

    const std::string& GameVersion() const { return gameVersion; }

    // Admits the entrant, then hands this room to `entered` on the entrant's strand before the welcome
    // is sent. `refused` runs on this strand with the reason when the room says no. A random join passes
    // its expected properties, which the room checks again: its listing may have been out of date.
    void Enter(RoomEntrant entrant, bool created, std::optional<RoomProperties> expected,
               RoomEntryHandler entered, std::function<void(const RoomError&)> refused);
    void Leave(std::uint64_t connectionId, std::optional<std::uint64_t> requestId);
    void Relay(std::uint64_t connectionId, RaiseEventCommand event);
    void SetProperties(std::uint64_t connectionId, std::uint64_t requestId, RoomProperties changed);
    void SetFlags(std::uint64_t connectionId, std::uint64_t requestId, SetRoomFlagsCommand flags);
    // Hands the room as the wallet sees it to `answer`, on this strand; empty once the room has ended.
    void Witness(std::function<void(std::optional<WitnessedRoom>)> answer);

  private:
    void ReportListing();

    RoomHub& hub;
    boost::asio::strand<boost::asio::any_io_executor> strand;
    const std::string gameVersion;
    Room room;  // touched on `strand` only
};

}  // namespace tiravel::server
