#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/Session.h"
#include "server/economy/RoomWitness.h"
#include "server/realtime/RealtimeCommand.h"
#include "server/realtime/RealtimeLimits.h"
#include "server/realtime/RealtimeTypes.h"
#include "server/realtime/RoomError.h"

namespace tiravel::server {

// One room's members, master, flags and properties, and the relay of its events. A room is touched
// by one thread at a time (its RoomHost's event loop), so nothing here locks. Every reply and push goes
// straight to the members' sessions, in the order the room decides things.
class Room {
  public:
    Room(std::string name, RoomOptions options, const RealtimeLimits& limits);

    const std::string& Name() const { return name; }
    // Unique to this room, unlike its name, which is free again once the room ends.
    const std::string& MatchId() const { return matchId; }
    // The room as the wallet sees it: its match, properties and members.
    WitnessedRoom Witnessed() const;
    std::optional<std::string> UserIdOf(std::uint64_t connectionId) const;
    std::size_t PlayerCount() const { return members.size(); }
    // The last member has left: the room is gone and refuses every join.
    bool Ended() const { return ended; }
    RoomListing Listing() const;

    // Admits a connection as the next actor, or says why not. The creator enters even a closed room.
    std::optional<RoomError> Admit(std::shared_ptr<Session> session, std::string userId, bool creator);
    // Tells an admitted member it is in (the reply to `requestId`, with the whole room) and every other
    // member that it entered. Separate from Admit so that the member's own state can be set in between.
    void Welcome(std::uint64_t connectionId, std::uint64_t requestId, bool created);
    // Takes a member out; the others see "playerLeft" and, when the master left, "masterClientSwitched".
    // With a request id the leaver gets the reply and then "connectedToMaster". False when not a member.
    bool Remove(std::uint64_t connectionId, std::optional<std::uint64_t> requestId);

    // Sends an event to every other member, stamped with the sender's actor number.
    void Relay(std::uint64_t connectionId, const RaiseEventCommand& event);
    void SetProperties(std::uint64_t connectionId, std::uint64_t requestId, const RoomProperties& changed);
    void SetFlags(std::uint64_t connectionId, std::uint64_t requestId, const SetRoomFlagsCommand& flags);
    // Closes every member's connection; each then leaves as a dropped connection does.
    void DropEveryone(std::string_view reason) const;

  private:
    struct Member {
        int actorNumber;
        std::string userId;
        std::uint64_t connectionId;
        std::shared_ptr<Session> session;
    };

    const Member* Find(std::uint64_t connectionId) const;
    nlohmann::json StateFor(const Member& member) const;
    // Each message is encoded once and shared by every recipient's queue.
    void SendToAll(std::string text) const;
    void SendToOthers(std::uint64_t connectionId, std::string text) const;

    std::string name;
    std::string matchId;
    RoomOptions options;
    const RealtimeLimits& limits;
    std::vector<Member> members;  // in joining order: the first is the master client
    int nextActorNumber = 1;
    bool ended = false;
};

}  // namespace tiravel::server
