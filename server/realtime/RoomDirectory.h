#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "server/Session.h"
#include "server/realtime/RealtimeTypes.h"

namespace tiravel::server {

class RoomHost;

// The rooms of the server by game version and name, their lobby listings, and the connections in each
// version's lobby. Clients of different versions never see each other's rooms. Used on the hub's strand
// only; the rooms themselves live on their own event loops and report their listings here.
class RoomDirectory {
  public:
    std::size_t RoomCount() const { return roomCount; }
    std::shared_ptr<RoomHost> Find(const std::string& version, const std::string& name) const;
    std::shared_ptr<RoomHost> FindInAnyVersion(const std::string& name) const;
    bool Add(const std::string& version, const RoomListing& listing, std::shared_ptr<RoomHost> host);
    // Ignored for a room that is no longer here.
    void Update(const std::string& version, const RoomListing& listing);
    // Removes the room only when `host` is still the one registered under its name.
    void Remove(const std::string& version, const std::string& name, const RoomHost* host);

    // Rooms a random join may enter, oldest first: open, visible, not full, with every expected
    // property equal.
    std::vector<std::shared_ptr<RoomHost>> Candidates(const std::string& version,
                                                      const RoomProperties& expected, std::size_t most) const;

    // Puts a connection in the lobby and sends it the reply to `requestId` and the whole room list.
    void JoinLobby(const std::string& version, std::shared_ptr<Session> session, std::uint64_t requestId);
    void LeaveLobby(const std::string& version, std::uint64_t connectionId);
    // Sends the listings changed since the last flush to every connection in the lobby.
    void FlushChanges();
    bool HasChanges() const;

  private:
    struct Entry {
        std::shared_ptr<RoomHost> host;
        RoomListing listing;
        std::uint64_t age;
    };
    using Property = std::pair<std::string, PropertyValue>;
    struct Partition {
        std::map<std::string, Entry> rooms;
        std::map<std::uint64_t, std::string> byAge;
        // The ages of the rooms holding each custom property value, so that a random join looks only at
        // rooms that have one of its expected properties.
        std::map<Property, std::set<std::uint64_t>> byProperty;
        std::map<std::uint64_t, std::shared_ptr<Session>> lobby;
        std::set<std::string> changed;
        std::optional<std::string> fullList;  // the "roomList" push for a newcomer, while nothing changed
    };

    void MarkChanged(Partition& partition, const std::string& name);
    static const std::string& FullList(Partition& partition);
    static constexpr std::size_t kMaxIndexedLength = 64;
    static bool Indexed(const RoomProperties::value_type& property);
    static void Index(Partition& partition, const Entry& entry);
    static void Unindex(Partition& partition, const Entry& entry);
    static bool Listed(const RoomListing& listing);

    std::map<std::string, Partition> partitions;
    std::size_t roomCount = 0;
    std::uint64_t nextAge = 0;
};

}  // namespace tiravel::server
