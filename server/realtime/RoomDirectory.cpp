/*
 * Holds the rooms in one partition per game version, each with three views that must agree:
 * entries by name, names by age, and ages by custom property value. Add, Update and Remove change
 * the views together and then note the room's name as changed. A lobby connection gets the whole
 * list when it joins and afterwards the differences that FlushChanges builds from the noted names.
 * Nothing here locks, so calls must come one at a time.
 */
#include "server/realtime/RoomDirectory.h"

#include <algorithm>

#include "server/MessageCodec.h"
#include "server/realtime/RealtimeJson.h"
#include "wire/WireNames.h"

namespace tiravel::server {

// Looks up without creating a partition, so an unknown version gives null just as an unknown name
// does. Hidden and full rooms are found too.
std::shared_ptr<RoomHost> RoomDirectory::Find(const std::string& version, const std::string& name) const {
    const auto partition = partitions.find(version);
    if (partition == partitions.end()) {
        return nullptr;
    }
    const auto found = partition->second.rooms.find(name);
    return found == partition->second.rooms.end() ? nullptr : found->second.host;
}

// Names are unique only within a version. Versions are walked in string order, so if "1.10" and
// "1.9" both have the name, the room of "1.10" is returned.
std::shared_ptr<RoomHost> RoomDirectory::FindInAnyVersion(const std::string& name) const {
    for (const auto& [version, partition] : partitions) {
        if (const auto found = partition.rooms.find(name); found != partition.rooms.end()) {
            return found->second.host;
        }
    }
    return nullptr;
}

bool RoomDirectory::Add(const std::string& version, const RoomListing& listing,
                        std::shared_ptr<RoomHost> host) {
    Partition& partition = partitions[version];
    // Ages only grow, so ascending age is the order of opening. A duplicate name uses one up and
    // leaves a gap that nothing depends on.
    const std::uint64_t age = nextAge++;
    if (!partition.rooms.emplace(listing.name, Entry{std::move(host), listing, age}).second) {
        return false;
    }
    partition.byAge.emplace(age, listing.name);
    Index(partition, partition.rooms.at(listing.name));
    ++roomCount;
    MarkChanged(partition, listing.name);
    return true;
}

void RoomDirectory::Update(const std::string& version, const RoomListing& listing) {
    const auto partition = partitions.find(version);
    if (partition == partitions.end()) {
        return;
    }
    const auto found = partition->second.rooms.find(listing.name);
    // An equal listing stops here, so a report that changes nothing causes no push and keeps the
    // cached full list.
    if (found == partition->second.rooms.end() || found->second.listing == listing) {
        return;
    }
    // Unindex reads the old properties from the stored listing, so it must run before the listing
    // is overwritten; otherwise the old values would go on pointing at this room.
    Unindex(partition->second, found->second);
    found->second.listing = listing;
    Index(partition->second, found->second);
    MarkChanged(partition->second, listing.name);
}

void RoomDirectory::Remove(const std::string& version, const std::string& name, const RoomHost* host) {
    const auto partition = partitions.find(version);
    if (partition == partitions.end()) {
        return;
    }
    const auto found = partition->second.rooms.find(name);
    // A repeated report from an ended room must not take away a newer room opened under the same
    // name.
    if (found == partition->second.rooms.end() || found->second.host.get() != host) {
        return;
    }
    // The age and the properties are read from the entry, so both cleanups come before the erase
    // that destroys it.
    partition->second.byAge.erase(found->second.age);
    Unindex(partition->second, found->second);
    partition->second.rooms.erase(found);
    --roomCount;
    MarkChanged(partition->second, name);
}

std::vector<std::shared_ptr<RoomHost>> RoomDirectory::Candidates(const std::string& version,
                                                                 const RoomProperties& expected,
                                                                 std::size_t most) const {
    std::vector<std::shared_ptr<RoomHost>> candidates;
    const auto partition = partitions.find(version);
    if (partition == partitions.end()) {
        return candidates;
    }
    const Partition& rooms = partition->second;
    // Looks at one room and tells whether to go on. The limit is tested after adding, so callers
    // ask for at least one room.
    const auto consider = [&](std::uint64_t age) {
        const Entry& entry = rooms.rooms.at(rooms.byAge.at(age));
        if (RandomJoinMayEnter(entry.listing, expected)) {
            candidates.push_back(entry.host);
        }
        return candidates.size() < most;
    };
    // One indexed property is enough to narrow the walk, since RandomJoinMayEnter still checks the
    // whole filter. Expecting mode 2 and a 200-character text walks only the rooms with mode 2, by
    // ascending age.
    const auto indexed = std::find_if(expected.begin(), expected.end(), Indexed);
    // With no expectations, or only long texts, the index cannot help and the version's rooms are
    // walked by age.
    if (indexed == expected.end()) {
        for (const auto& [age, name] : rooms.byAge) {
            if (!consider(age)) {
                break;
            }
        }
        return candidates;
    }
    const auto holders = rooms.byProperty.find(Property(*indexed));
    if (holders != rooms.byProperty.end()) {
        for (const std::uint64_t age : holders->second) {
            if (!consider(age)) {
                break;
            }
        }
    }
    return candidates;
}

void RoomDirectory::JoinLobby(const std::string& version, std::shared_ptr<Session> session,
                              std::uint64_t requestId) {
    Partition& partition = partitions[version];
    session->Reply(requestId, nlohmann::json::object());
    // Changes still waiting for a flush are already in this list; the newcomer gets them once more
    // with the next push.
    session->Send(FullList(partition));
    // std::move is only a cast here: the pointer is taken inside insert_or_assign, after
    // ConnectionId() has been read. A connection that joins again replaces its own entry.
    partition.lobby.insert_or_assign(session->ConnectionId(), std::move(session));
}

// Every connection that comes back from a room joins the lobby again, so the whole list is made once
// and reused until a room changes.
const std::string& RoomDirectory::FullList(Partition& partition) {
    // The returned reference points into the partition and holds only until MarkChanged drops the
    // cached text.
    if (!partition.fullList) {
        nlohmann::json rooms = nlohmann::json::array();
        for (const auto& [name, entry] : partition.rooms) {
            if (Listed(entry.listing)) {
                rooms.push_back(ListingToJson(entry.listing));
            }
        }
        partition.fullList = MessageCodec::EncodePush(
            wire::RealtimePush::kRoomList,
            {{"full", true}, {"rooms", std::move(rooms)}, {"removed", nlohmann::json::array()}});
    }
    return *partition.fullList;
}

void RoomDirectory::LeaveLobby(const std::string& version, std::uint64_t connectionId) {
    if (const auto partition = partitions.find(version); partition != partitions.end()) {
        partition->second.lobby.erase(connectionId);
    }
}

// Also true for a version whose lobby is empty, so that a flush still comes and empties its set of
// names.
bool RoomDirectory::HasChanges() const {
    return std::any_of(partitions.begin(), partitions.end(),
                       [](const auto& partition) { return !partition.second.changed.empty(); });
}

void RoomDirectory::FlushChanges() {
    for (auto& [version, partition] : partitions) {
        if (partition.changed.empty()) {
            continue;
        }
        nlohmann::json rooms = nlohmann::json::array();
        nlohmann::json removed = nlohmann::json::array();
        // The state at flush time counts, not the steps to it: a room opened and ended since the
        // last flush goes out as removed, and so does one that was merely hidden.
        for (const std::string& name : partition.changed) {
            const auto found = partition.rooms.find(name);
            if (found != partition.rooms.end() && Listed(found->second.listing)) {
                rooms.push_back(ListingToJson(found->second.listing));
            } else {
                removed.push_back(name);
            }
        }
        partition.changed.clear();
        // With nobody in the lobby the noted names can be dropped, as a later newcomer starts from
        // the full list.
        if (partition.lobby.empty()) {
            continue;
        }
        const SharedText text = std::make_shared<const std::string>(MessageCodec::EncodePush(
            wire::RealtimePush::kRoomList,
            {{"full", false}, {"rooms", std::move(rooms)}, {"removed", std::move(removed)}}));
        for (const auto& [connectionId, session] : partition.lobby) {
            session->SendShared(text);
        }
    }
}

// The set merges repeated changes of one room. The cached list must go at the same moment, or a
// newcomer would be sent the state before the change.
void RoomDirectory::MarkChanged(Partition& partition, const std::string& name) {
    partition.changed.insert(name);
    partition.fullList.reset();
}

// Long texts (the computer players' sequence) are not what rooms are matched on; they stay out of the index.
bool RoomDirectory::Indexed(const RoomProperties::value_type& property) {
    // A text of 64 bytes is indexed, one of 65 is not; other value types always are. Candidates
    // relies on this same test: looking up a value that Index skipped would find no holders and
    // hide matching rooms.
    const auto* text = std::get_if<std::string>(&property.second);
    return text == nullptr || text->size() <= kMaxIndexedLength;
}

void RoomDirectory::Index(Partition& partition, const Entry& entry) {
    for (const auto& property : entry.listing.customProperties) {
        if (!Indexed(property)) {
            continue;
        }
        partition.byProperty[Property(property)].insert(entry.age);
    }
}

void RoomDirectory::Unindex(Partition& partition, const Entry& entry) {
    for (const auto& property : entry.listing.customProperties) {
        if (!Indexed(property)) {
            continue;
        }
        const auto holders = partition.byProperty.find(Property(property));
        // A value's set goes with its last room, so values no longer in use do not pile up.
        if (holders != partition.byProperty.end() && holders->second.erase(entry.age) > 0 &&
            holders->second.empty()) {
            partition.byProperty.erase(holders);
        }
    }
}

// A room is shown once its creator is in, and while it is visible.
bool RoomDirectory::Listed(const RoomListing& listing) {
    return listing.isVisible && listing.playerCount > 0;
}

}  // namespace tiravel::server
