/*
 * Simulates a realtime room service in memory. The hub owns the rooms and links the clients; a
 * call changes rooms at once, while callbacks and events are posted through each client's
 * dispatcher. A client connects first, then creates, joins or watches a room. The first member of
 * a room is its master. Entering or leaving raises the client's roomVisit_, and messages queued
 * for an earlier visit are dropped. A player who loses the connection in a started match keeps an
 * away seat, which RejoinMatch takes up again with the record of events so far.
 */
#include "tests/support/InMemoryRealtimeHub.h"

#include <algorithm>

namespace tiravel::testing {

// ---- hub

std::vector<RoomInfo> InMemoryRealtimeHub::ListedRooms() const {
    std::vector<RoomInfo> listed;
    for (const auto& [name, room] : rooms_) {
        // Hidden rooms are left out, but a visible room that is closed or full stays listed, with
        // its open flag and counts to show it.
        if (!room->options.isVisible) {
            continue;
        }
        RoomInfo info{
            name, static_cast<int>(room->members.size()), room->options.maxPlayers, room->options.isOpen, {}};
        // Only properties the room's creator named for the lobby are shown, and a named one
        // without a value is skipped.
        for (const auto& key : room->options.lobbyProperties) {
            const auto found = room->options.customProperties.find(key);
            if (found != room->options.customProperties.end()) {
                info.lobbyProperties.insert(*found);
            }
        }
        listed.push_back(std::move(info));
    }
    return listed;
}

// A start that isn't empty marks the match as running, and from then on KeepSeatOrRemove keeps the
// seats of lost players. An unknown room is ignored.
void InMemoryRealtimeHub::RecordStart(const std::string& room, RoomProperties start) {
    if (Room* started = Find(room)) {
        started->start = std::move(start);
    }
}

bool InMemoryRealtimeHub::Accepts(const std::string& appId, const std::string& gameVersion) const {
    // A hub with no application id takes any; the game version has to match exactly in either
    // case.
    return (appId_.empty() || appId == appId_) && gameVersion == gameVersion_;
}

std::string InMemoryRealtimeHub::MakeUpRoomName() {
    std::string name;
    // Skips names that players chose themselves: if a room called "room-1" exists, the first
    // made-up name is "room-2". The counter only goes up, so a made-up name isn't handed out
    // twice.
    do {
        name = "room-" + std::to_string(++roomsMadeUp_);
    } while (rooms_.contains(name));
    return name;
}

InMemoryRealtimeHub::Room* InMemoryRealtimeHub::Find(const std::string& name) {
    const auto found = rooms_.find(name);
    return found == rooms_.end() ? nullptr : found->second.get();
}

// Returns the first room that fits rather than a random one, which keeps tests repeatable.
InMemoryRealtimeHub::Room* InMemoryRealtimeHub::FindRandom(const RoomProperties& filter,
                                                           const std::string& gameVersion) {
    for (auto& [name, room] : rooms_) {
        const RoomOptions& options = room->options;
        // Away seats still count as members, so a place kept for a lost player isn't given to a
        // stranger.
        const bool joinable = room->gameVersion == gameVersion && options.isOpen && options.isVisible &&
                              static_cast<int>(room->members.size()) < options.maxPlayers;
        // Each wanted property must be present with an equal value; an empty filter fits every
        // joinable room.
        const bool matches = std::all_of(filter.begin(), filter.end(), [&](const auto& wanted) {
            const auto found = options.customProperties.find(wanted.first);
            return found != options.customProperties.end() && found->second == wanted.second;
        });
        if (joinable && matches) {
            return room.get();
        }
    }
    return nullptr;
}

InMemoryRealtimeHub::Room* InMemoryRealtimeHub::FindRoomOf(const std::string& userId) {
    // Looks at players, present or away, but not at watchers, so WatchMatch can't follow someone
    // who is only watching.
    for (auto& [name, room] : rooms_) {
        if (std::any_of(room->members.begin(), room->members.end(),
                        [&](const Member& member) { return member.client->userId_ == userId; })) {
            return room.get();
        }
    }
    return nullptr;
}

InMemoryRealtimeHub::Room* InMemoryRealtimeHub::FindAwaySeat(const std::string& userId) {
    for (auto& [name, room] : rooms_) {
        // An away seat still points at the client that lost the connection. That client must
        // therefore give the seat up in Detach before it is destroyed.
        if (std::any_of(room->members.begin(), room->members.end(), [&](const Member& member) {
                return member.away && member.client->userId_ == userId;
            })) {
            return room.get();
        }
    }
    return nullptr;
}

void InMemoryRealtimeHub::KeepSeatOrRemove(InMemoryRealtimeClient& client) {
    Room* room = client.room_;
    // A seat is kept only for a player in a started match; a watcher, or a player still waiting
    // for the start, leaves outright.
    if (room == nullptr || client.watching_ || room->start.empty()) {
        Remove(client);
        return;
    }
    const auto seat = std::find_if(room->members.begin(), room->members.end(),
                                   [&](const Member& member) { return member.client == &client; });
    // Marked first, so that the loop below passes over the lost client. The seat keeps its place
    // and actor number, and the room stays alive even when all its seats are away.
    seat->away = true;
    // Described while client.room_ is still set, because Describe reads the master flag through
    // it.
    const RealtimePlayer described = client.Describe(*seat);
    for (const Member& member : room->members) {
        if (!member.away) {
            member.client->NotifyInRoom(
                [described](IRealtimeCallbacks& target) { target.OnPlayerAway(described, kAwaySeconds); });
        }
    }
    client.room_ = nullptr;
    // Drops the room messages still queued for the lost client.
    ++client.roomVisit_;
    client.actorNumber_ = 0;
}

// Seats a client without checking the room's limits; the callers have done that. Actor numbers
// come from a counter and aren't reused after someone leaves.
void InMemoryRealtimeHub::Admit(Room& room, InMemoryRealtimeClient& client) {
    const Member entering{&client, room.nextActor++};
    const RealtimePlayer described = client.Describe(entering);
    // The others are told before the newcomer is added, so it gets no notice of its own arrival.
    for (const Member& member : room.members) {
        member.client->NotifyInRoom(
            [described](IRealtimeCallbacks& target) { target.OnPlayerEnteredRoom(described); });
    }
    room.members.push_back(entering);
    // The sole member must be the creator, since a room is erased when its last member leaves.
    client.EnterRoom(room, entering.actorNumber, room.members.size() == 1);
    AnnounceRoomList();
}

void InMemoryRealtimeHub::Remove(InMemoryRealtimeClient& client) {
    Room* room = client.room_;
    if (room == nullptr) {
        return;
    }
    // A watcher holds no seat, so the players aren't told and the room list stays the same.
    if (client.watching_) {
        std::erase(room->watchers, &client);
        client.StopWatching();
        return;
    }
    const auto leaving = std::find_if(room->members.begin(), room->members.end(),
                                      [&](const Member& member) { return member.client == &client; });
    // Read before the erase, which shifts the members and makes the next one the first.
    const bool wasMaster = leaving == room->members.begin();
    // Taken while the seat and client.room_ still exist; both are gone a few lines on.
    const RealtimePlayer described = client.Describe(*leaving);
    room->members.erase(leaving);
    client.room_ = nullptr;
    ++client.roomVisit_;
    client.actorNumber_ = 0;
    for (const Member& member : room->members) {
        member.client->NotifyInRoom(
            [described](IRealtimeCallbacks& target) { target.OnPlayerLeftRoom(described); });
    }
    // The longest-seated member left takes over. If 1 leaves a room of 1, 2 and 3, then 2 and 3
    // hear first that 1 left and then that 2 is master.
    if (wasMaster && !room->members.empty()) {
        const RealtimePlayer master = room->members.front().client->Describe(room->members.front());
        for (const Member& member : room->members) {
            member.client->NotifyInRoom(
                [master](IRealtimeCallbacks& target) { target.OnMasterClientSwitched(master); });
        }
    }
    if (room->members.empty()) {
        // Watchers don't keep a room alive. Their room_ has to be cleared before the room is
        // erased, or it would point at freed memory.
        for (InMemoryRealtimeClient* watcher : room->watchers) {
            watcher->StopWatching();
        }
        rooms_.erase(room->name);
    }
    AnnounceRoomList();
}

void InMemoryRealtimeHub::AnnounceRoomList() {
    // One list is taken for the whole lobby, and it is complete each time rather than just the
    // changes.
    const std::vector<RoomInfo> listed = ListedRooms();
    for (InMemoryRealtimeClient* client : lobby_) {
        client->Notify([listed](IRealtimeCallbacks& target) { target.OnRoomListUpdate(listed); });
    }
}

// Removes the client from the hub's lists of raw pointers: its room, the lobby and seats kept for
// it.
void InMemoryRealtimeHub::Detach(InMemoryRealtimeClient& client) {
    Remove(client);
    std::erase(lobby_, &client);
    // A seat kept for a client that is gone is left now.
    while (Room* room = FindAwaySeat(client.userId_)) {
        const auto seat = std::find_if(room->members.begin(), room->members.end(),
                                       [&](const Member& member) { return member.client == &client; });
        // The room was found by user id, but the seat is compared by client. If the away seat
        // belongs to another client of the same user, it is left alone, and the loop has to stop
        // or it would find that room forever.
        if (seat == room->members.end()) {
            break;
        }
        seat->away = false;
        // Remove works from client.room_, which was cleared when the connection was lost, so it is
        // set again for a normal departure that the other players hear of.
        client.room_ = room;
        Remove(client);
    }
}

// ---- client

InMemoryRealtimeClient::~InMemoryRealtimeClient() {
    // The hub holds plain pointers to its clients, so it must still be alive here.
    hub_.Detach(*this);
}

void InMemoryRealtimeClient::AddCallbackTarget(IRealtimeCallbacks& target) {
    // A target added twice is still called once per message. Only its address is kept, so it has
    // to be removed before it is destroyed.
    if (std::find(targets_.begin(), targets_.end(), &target) == targets_.end()) {
        targets_.push_back(&target);
    }
}

void InMemoryRealtimeClient::RemoveCallbackTarget(IRealtimeCallbacks& target) {
    std::erase(targets_, &target);
}

void InMemoryRealtimeClient::Notify(std::function<void(IRealtimeCallbacks&)> callback) {
    dispatcher_.Post(*this, [this, callback = std::move(callback)] {
        // A target may remove itself while it is called.
        const std::vector<IRealtimeCallbacks*> targets = targets_;
        for (IRealtimeCallbacks* target : targets) {
            // Checked before each call, as an earlier target may have removed this one and even
            // destroyed it. A target added during the round waits for the next message.
            if (std::find(targets_.begin(), targets_.end(), target) != targets_.end()) {
                callback(*target);
            }
        }
    });
}

void InMemoryRealtimeClient::NotifyInRoom(std::function<void(IRealtimeCallbacks&)> callback) {
    // The visit is noted when the message is queued. Joining makes it 1 and leaving 2, so a
    // message queued in the room is dropped after the client leaves, and also if it returns as
    // visit 3. The test is made per target, so a target that leaves the room stops the message for
    // those after it.
    Notify([this, visit = roomVisit_, callback = std::move(callback)](IRealtimeCallbacks& target) {
        if (visit == roomVisit_) {
            callback(target);
        }
    });
}

void InMemoryRealtimeClient::ConnectUsingSettings(const RealtimeAuth& auth, const std::string& appId,
                                                  const std::string& gameVersion) {
    // A refusal is reported through OnDisconnected and leaves the client's user, version and
    // connection state as they were.
    if (!hub_.Accepts(appId, gameVersion)) {
        Notify([](IRealtimeCallbacks& target) { target.OnDisconnected("InvalidAuthentication"); });
        return;
    }
    userId_ = auth.userId;
    gameVersion_ = gameVersion;
    connected_ = true;
    Notify([](IRealtimeCallbacks& target) { target.OnConnectedToMaster(); });
}

void InMemoryRealtimeClient::Disconnect() {
    if (!connected_) {
        return;
    }
    // Leaves for good: the seat goes even in a started match, unlike in LoseConnection.
    hub_.Detach(*this);
    connected_ = false;
    inLobby_ = false;
    Notify([](IRealtimeCallbacks& target) { target.OnDisconnected("DisconnectByClientLogic"); });
}

void InMemoryRealtimeClient::JoinLobby() {
    if (!connected_ || inLobby_ || InRoom()) {
        return;
    }
    inLobby_ = true;
    hub_.lobby_.push_back(this);
    const std::vector<RoomInfo> listed = hub_.ListedRooms();
    // Both calls go in one message, so a target hears that it joined before it gets the list,
    // which is the one from the time of the call.
    Notify([listed](IRealtimeCallbacks& target) {
        target.OnJoinedLobby();
        target.OnRoomListUpdate(listed);
    });
}

// No callback tells of this; entering a room implies it. Room lists are no longer sent to the
// client from here on.
void InMemoryRealtimeClient::LeaveLobbySilently() {
    if (inLobby_) {
        std::erase(hub_.lobby_, this);
        inLobby_ = false;
    }
}

void InMemoryRealtimeClient::JoinRandomRoom(const RoomProperties& expectedProperties) {
    if (!connected_ || InRoom()) {
        return;
    }
    InMemoryRealtimeHub::Room* room = hub_.FindRandom(expectedProperties, gameVersion_);
    if (room == nullptr) {
        // With no match the client stays where it was, in the lobby if it had joined one.
        Notify([](IRealtimeCallbacks& target) {
            target.OnJoinRandomFailed(wire::RoomErrors::kNoMatchFound.code,
                                      std::string(wire::RoomErrors::kNoMatchFound.message));
        });
        return;
    }
    hub_.Admit(*room, *this);
}

void InMemoryRealtimeClient::JoinOrCreateRoom(const RoomProperties& expectedProperties,
                                              const RoomOptions& options) {
    if (!connected_ || InRoom()) {
        return;
    }
    if (InMemoryRealtimeHub::Room* room = hub_.FindRandom(expectedProperties, gameVersion_)) {
        hub_.Admit(*room, *this);
        return;
    }
    // The expected properties serve only the search. The new room has just what options holds, so
    // other players find it with the same search only if options carries those properties too.
    CreateRoom("", options);
}

void InMemoryRealtimeClient::CreateRoom(const std::string& name, const RoomOptions& options) {
    if (!connected_ || InRoom()) {
        return;
    }
    // An empty name can't clash, since one is made up for it below.
    if (!name.empty() && hub_.rooms_.contains(name)) {
        Notify([](IRealtimeCallbacks& target) {
            target.OnCreateRoomFailed(wire::RoomErrors::kRoomNameTaken.code,
                                      std::string(wire::RoomErrors::kRoomNameTaken.message));
        });
        return;
    }
    auto room = std::make_unique<InMemoryRealtimeHub::Room>();
    room->name = name.empty() ? hub_.MakeUpRoomName() : name;
    room->gameVersion = gameVersion_;
    room->options = options;
    // Taken before the pointer is moved into the map; the room itself stays at the same address.
    InMemoryRealtimeHub::Room& created = *room;
    hub_.rooms_.emplace(created.name, std::move(room));
    hub_.Admit(created, *this);
}

std::optional<RunningMatch> InMemoryRealtimeClient::MatchToRejoin() const {
    const InMemoryRealtimeHub::Room* room = connected_ ? hub_.FindAwaySeat(userId_) : nullptr;
    // The room's name fills both fields, and RejoinMatch looks the room up by it.
    return room != nullptr ? std::optional<RunningMatch>(RunningMatch{room->name, room->name}) : std::nullopt;
}

void InMemoryRealtimeClient::RejoinMatch(const std::string& matchId) {
    InMemoryRealtimeHub::Room* room = connected_ && !InRoom() ? hub_.Find(matchId) : nullptr;
    // Without a room there is nothing to search, so a blank iterator stands in; the test below
    // looks at room first and never compares it.
    const auto seat = room == nullptr
                          ? std::vector<InMemoryRealtimeHub::Member>::iterator()
                          : std::find_if(room->members.begin(), room->members.end(),
                                         [&](const InMemoryRealtimeHub::Member& member) {
                                             return member.away && member.client->userId_ == userId_;
                                         });
    if (room == nullptr || seat == room->members.end()) {
        Notify([](IRealtimeCallbacks& target) { target.OnMatchEntryFailed("NotInMatch"); });
        return;
    }
    // The seat was matched by user id, so it may pass to a new client object, as after a restart
    // of the game. The actor number stays, and with it the player's place in the events already
    // recorded.
    seat->client = this;
    seat->away = false;
    LeaveLobbySilently();
    room_ = room;
    // Raised before anything is sent, so that events raised from now on belong to this visit.
    ++roomVisit_;
    actorNumber_ = seat->actorNumber;
    const RealtimePlayer described = Describe(*seat);
    for (const InMemoryRealtimeHub::Member& member : room->members) {
        if (member.client != this && !member.away) {
            member.client->NotifyInRoom(
                [described](IRealtimeCallbacks& target) { target.OnPlayerReturned(described); });
        }
    }
    // Start and events are copied as they stand now, which gives the player what was missed while
    // away.
    Notify([record = MatchRecord{room->record, room->start}](IRealtimeCallbacks& target) {
        target.OnMatchEntered(record);
    });
}

void InMemoryRealtimeClient::LoseConnection() {
    if (!connected_) {
        return;
    }
    // Has to run while room_ is still set, since it decides there whether the seat is kept.
    hub_.KeepSeatOrRemove(*this);
    std::erase(hub_.lobby_, this);
    connected_ = false;
    inLobby_ = false;
    Notify([](IRealtimeCallbacks& target) { target.OnDisconnected("ConnectionLost"); });
}

void InMemoryRealtimeClient::WatchMatch(const std::string& userId) {
    InMemoryRealtimeHub::Room* room = connected_ && !InRoom() ? hub_.FindRoomOf(userId) : nullptr;
    const auto fail = [this](std::string error) {
        // The answer goes through Notify because a client that failed to enter has no room visit
        // to tie it to.
        Notify([error = std::move(error)](IRealtimeCallbacks& target) { target.OnMatchEntryFailed(error); });
    };
    if (room == nullptr) {
        return fail("NotInMatch");
    }
    // Watchers have a limit of their own, apart from maxPlayers, so a full room can still be
    // watched.
    if (room->watchers.size() >= InMemoryRealtimeHub::kWatchersPerRoom) {
        return fail("GameFull");
    }
    LeaveLobbySilently();
    room->watchers.push_back(this);
    room_ = room;
    watching_ = true;
    ++roomVisit_;
    // Players have numbers from their seats; 0 stands for a client without one.
    actorNumber_ = 0;
    Notify([record = MatchRecord{room->record, room->start}](IRealtimeCallbacks& target) {
        target.OnMatchEntered(record);
    });
}

// Clears only the client's side. Remove takes it off the room's list, or erases the room with the
// list.
void InMemoryRealtimeClient::StopWatching() {
    room_ = nullptr;
    watching_ = false;
    ++roomVisit_;
}

void InMemoryRealtimeClient::JoinRoom(const std::string& name) {
    if (!connected_ || InRoom()) {
        return;
    }
    InMemoryRealtimeHub::Room* room = hub_.Find(name);
    const auto fail = [this](const wire::RoomError& error) {
        Notify([code = error.code, message = std::string(error.message)](IRealtimeCallbacks& target) {
            target.OnJoinRoomFailed(code, message);
        });
    };
    // A room of another game version is reported as missing, just as the random search passes over
    // it. Visibility isn't tested, so an open hidden room can be joined by its name.
    if (room == nullptr || room->gameVersion != gameVersion_) {
        fail(wire::RoomErrors::kRoomMissing);
    } else if (!room->options.isOpen) {
        fail(wire::RoomErrors::kRoomClosed);
    } else if (static_cast<int>(room->members.size()) >= room->options.maxPlayers) {
        fail(wire::RoomErrors::kRoomFull);
    } else {
        hub_.Admit(*room, *this);
    }
}

void InMemoryRealtimeClient::EnterRoom(InMemoryRealtimeHub::Room& room, int actorNumber, bool created) {
    LeaveLobbySilently();
    room_ = &room;
    ++roomVisit_;
    actorNumber_ = actorNumber;
    // Sent with Notify, so the join is reported even if the client leaves before the message
    // arrives. The room can be queried right after the call, ahead of OnJoinedRoom.
    Notify([created](IRealtimeCallbacks& target) {
        if (created) {
            target.OnCreatedRoom();
        }
        target.OnJoinedRoom();
    });
}

void InMemoryRealtimeClient::LeaveRoom() {
    if (!InRoom()) {
        return;
    }
    // Gives up the seat even in a started match, so MatchToRejoin won't offer it afterwards.
    hub_.Remove(*this);
    // Leaving a room goes back to the master server, as with the real service.
    Notify([](IRealtimeCallbacks& target) {
        target.OnLeftRoom();
        target.OnConnectedToMaster();
    });
}

std::string InMemoryRealtimeClient::RoomName() const {
    return room_ ? room_->name : std::string();
}

int InMemoryRealtimeClient::RoomPlayerCount() const {
    // Includes away seats but not watchers; outside a room it is 0.
    return room_ ? static_cast<int>(room_->members.size()) : 0;
}

RoomProperties InMemoryRealtimeClient::RoomCustomProperties() const {
    return room_ ? room_->options.customProperties : RoomProperties{};
}

void InMemoryRealtimeClient::SetRoomProperties(const RoomProperties& changed) {
    if (!InRoom() || watching_) {
        return;
    }
    for (const auto& [key, value] : changed) {
        // Merges: keys not named keep their values.
        room_->options.customProperties[key] = value;
    }
    for (const auto& member : room_->members) {
        // Only the changed keys are sent, and the client that set them is told as well.
        member.client->NotifyInRoom(
            [changed](IRealtimeCallbacks& target) { target.OnRoomPropertiesUpdate(changed); });
    }
    hub_.AnnounceRoomList();
}

void InMemoryRealtimeClient::CloseAndHideRoom() {
    if (!InRoom() || watching_) {
        return;
    }
    // Closing stops joins by name and hiding takes the room out of the list; either one is enough
    // to keep the random search away.
    room_->options.isOpen = false;
    room_->options.isVisible = false;
    hub_.AnnounceRoomList();
}

RealtimePlayer InMemoryRealtimeClient::Describe(const InMemoryRealtimeHub::Member& member) const {
    // Goes through the described member's own client, so one client can describe another. A member
    // whose client has no room_ isn't reported as master.
    const bool master = member.client->room_ != nullptr && !member.client->room_->members.empty() &&
                        member.client->room_->members.front().client == member.client;
    return {member.actorNumber, member.client->userId_, member.client->userId_, master};
}

std::vector<RealtimePlayer> InMemoryRealtimeClient::PlayerList() const {
    std::vector<RealtimePlayer> players;
    if (room_) {
        // Players come in the order they were seated, away ones included.
        for (const auto& member : room_->members) {
            players.push_back(Describe(member));
        }
    }
    return players;
}

bool InMemoryRealtimeClient::IsMasterClient() const {
    // front() needs no test for an empty list: a room is erased with its last member, and its
    // watchers are released first. A watcher has no seat, so the answer for it is false.
    return room_ != nullptr && room_->members.front().client == this;
}

void InMemoryRealtimeClient::RaiseEvent(std::uint8_t code, const EventContent& content) {
    if (!InRoom() || watching_) {
        return;  // a watcher has no voice in the room
    }
    // Events are numbered from 1 by the length of the record, so the third one gets 3. They are
    // recorded even when nobody else is present to hear them.
    room_->record.push_back({static_cast<int>(room_->record.size()) + 1, code, content, actorNumber_});
    for (const auto& member : room_->members) {
        // The sender doesn't hear its own event, and an away player finds it in the record on
        // rejoining.
        if (member.client != this && !member.away) {
            member.client->Deliver(code, content, actorNumber_);
        }
    }
    for (InMemoryRealtimeClient* watcher : room_->watchers) {
        watcher->Deliver(code, content, actorNumber_);
    }
}

void InMemoryRealtimeHub::AnnounceInRoom(const std::string& room, std::uint8_t code,
                                         const EventContent& content, int stampedActor) {
    if (Room* found = Find(room)) {
        // Speaks for the hub: the caller picks the actor number, no member is skipped as the
        // sender, and the event goes neither into the record nor to watchers.
        for (const auto& member : found->members) {
            member.client->Deliver(code, content, stampedActor);
        }
    }
}

void InMemoryRealtimeHub::PushInRoom(const std::string& room,
                                     const std::function<void(IRealtimeCallbacks&)>& push) {
    if (Room* found = Find(room)) {
        for (const auto& member : found->members) {
            // The callback is copied for each member and tied to that member's current visit.
            member.client->NotifyInRoom(push);
        }
    }
}

void InMemoryRealtimeClient::Deliver(std::uint8_t code, EventContent content, int senderActor) {
    dispatcher_.Post(*this, [this, visit = roomVisit_, code, content = std::move(content), senderActor] {
        // Tested once for the whole event, so a handler that leaves the room doesn't keep the
        // remaining handlers from getting it.
        if (visit != roomVisit_) {
            return;
        }
        // Handlers are copied because one may add or remove handlers while it runs, which would
        // upset a loop over handlers_. One removed midway still gets this event.
        std::vector<RoomEventHandler> handlers;
        for (const auto& [id, handler] : handlers_) {
            handlers.push_back(handler);
        }
        for (const auto& handler : handlers) {
            handler(code, content, senderActor);
        }
    });
}

EventHandlerId InMemoryRealtimeClient::AddEventHandler(RoomEventHandler handler) {
    // Ids only go up, so an old id can't remove a handler added later.
    const EventHandlerId id = nextHandler_++;
    handlers_.emplace(id, std::move(handler));
    return id;
}

void InMemoryRealtimeClient::RemoveEventHandler(EventHandlerId id) {
    handlers_.erase(id);
}

}  // namespace tiravel::testing
