#pragma once

#include <cstdint>
#include <functional>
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
    struct Member {
        int actorNumber;
        std::string userId;
        std::uint64_t connectionId;
        std::shared_ptr<Session> session;
        // Tells the member's connection that the room took it out (RoomEntrant::removed).
        std::function<void()> removed;
    };

    Room(std::string name, RoomOptions options, const RealtimeLimits& limits);

    const std::string& Name() const { return name; }
    // Unique to this room, unlike its name, which is free again once the room ends.
    const std::string& MatchId() const { return matchId; }
    // The room as the wallet sees it: its match, properties and members.
    WitnessedRoom Witnessed() const;
    std::size_t PlayerCount() const { return members.size(); }
    // The last member has left: the room is gone and refuses every join.
    bool Ended() const { return ended; }
    RoomListing Listing() const;

    // Admits a connection as the next actor, or says why not. The creator enters even a closed room.
    std::optional<RoomError> Admit(std::shared_ptr<Session> session, std::string userId, bool creator,
                                   std::function<void()> removed = nullptr);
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

    // ---- what the server itself says and does in the room (a refereed match)
    const std::vector<Member>& Members() const { return members; }
    const Member* Find(std::uint64_t connectionId) const;
    const Member* FindPlayer(const std::string& userId) const;
    bool IsMaster(std::uint64_t connectionId) const;
    // An event from `sender` (0: the server) to every member, or to all but the member `exceptActor`.
    void Announce(int code, const EventContent& content, int sender, std::optional<int> exceptActor) const;
    void PushTo(int actorNumber, std::string_view push, const nlohmann::json& data) const;
    void PushToAll(std::string_view push, const nlohmann::json& data) const;
    // Properties only the server writes: one push, stamped with actor number 0.
    void SetServerProperties(const RoomProperties& changed);
    // Opens and shows the room, or closes and hides it.
    void SetAccess(bool openAndVisible);
    // The seat of `actorNumber` goes on with a new connection (its old one lost): the member is told it is
    // back (the reply to `requestId`: the whole room and `record`), the others get "playerReturned". The
    // seat's own connection asking again only gets the reply. False when no member has that actor number.
    bool Reseat(int actorNumber, std::shared_ptr<Session> session, std::function<void()> removed,
                std::uint64_t requestId, const nlohmann::json& record);
    // ---- watchers: connections that hear whatever the room sends to every member, and say nothing
    // Replies to `requestId` with the whole room (actor number 0) and `record`.
    void AddWatcher(std::shared_ptr<Session> session, std::function<void()> removed, std::uint64_t requestId,
                    const nlohmann::json& record);
    // With a request id the watcher gets the reply and then "connectedToMaster". False when not a watcher.
    bool RemoveWatcher(std::uint64_t connectionId, std::optional<std::uint64_t> requestId);
    bool IsWatcher(std::uint64_t connectionId) const;
    std::size_t WatcherCount() const { return watchers.size(); }
    void PushToWatcher(std::uint64_t connectionId, std::string_view push, const nlohmann::json& data) const;

    // Takes the player out with the push `removedFromRoom` (`data`), then `connectedToMaster`; the others
    // see `playerLeft`. False when not a member.
    bool Expel(const std::string& userId, const nlohmann::json& data);

  private:
    struct Watcher {
        std::uint64_t connectionId;
        std::shared_ptr<Session> session;
        std::function<void()> removed;
    };

    nlohmann::json StateFor(const Member& member) const { return StateAs(member.actorNumber); }
    nlohmann::json StateAs(int actorNumber) const;
    void SendToWatchers(const SharedText& text) const;
    // Each message is encoded once and shared by every recipient's queue.
    void SendToAll(std::string text) const;
    void SendToOthers(std::uint64_t connectionId, std::string text) const;

    std::string name;
    std::string matchId;
    RoomOptions options;
    const RealtimeLimits& limits;
    std::vector<Member> members;  // in joining order: the first is the master client
    std::vector<Watcher> watchers;
    int nextActorNumber = 1;
    bool ended = false;
};

}  // namespace tiravel::server
