/*
 * Keeps a local copy of the realtime session (connection, lobby, room) and translates between the
 * game's calls, wire requests and the callbacks of the registered targets. A session connects
 * first and then enters the lobby, a room or a match; connected_, inLobby_ and room_ are cleared
 * together when the connection ends. Replies to requests and pushes of the service change this
 * state before the targets are notified, so a target may query the client from inside its
 * callback. Calls made in an unsuitable state mostly return quietly; entering a match is the one
 * that reports a failure.
 */
#include "platform/net/NetRealtimeClient.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "platform/net/RealtimeWire.h"
#include "wire/WireNames.h"

namespace tiravel::net {

using nlohmann::json;

namespace {

// The cause the service's clients report for a disconnection the game asked for.
constexpr const char* kDisconnectByClient = "DisconnectByClientLogic";
// Events leave a little below the server's allowance, so that the network's jitter (two events sent a
// refill apart may arrive closer together) never makes the server drop one.
constexpr SendPacing kEventPacing{wire::kEventsPerSecond * 0.9, wire::kEventBurst - 2};

}  // namespace

NetRealtimeClient::NetRealtimeClient(NetworkThread& thread, MainThreadDispatcher& dispatcher,
                                     ClientSettings settings)
    : thread_(thread), dispatcher_(dispatcher), settings_(std::move(settings)) {}

NetRealtimeClient::~NetRealtimeClient() {
    // There is no connection before the first ConnectUsingSettings or after a disconnection.
    if (connection_) {
        connection_->Close();
    }
}

// A target added twice is still called once per notification. The list holds plain pointers and
// owns nothing, so a target must be removed before it is destroyed.
void NetRealtimeClient::AddCallbackTarget(IRealtimeCallbacks& target) {
    if (std::find(targets_.begin(), targets_.end(), &target) == targets_.end()) {
        targets_.push_back(&target);
    }
}

void NetRealtimeClient::RemoveCallbackTarget(IRealtimeCallbacks& target) {
    std::erase(targets_, &target);
}

void NetRealtimeClient::Notify(const std::function<void(IRealtimeCallbacks&)>& callback) {
    // A target may remove itself (or another) while it is called.
    const std::vector<IRealtimeCallbacks*> targets = targets_;
    // Walks the copy but checks each pointer against the live list. A target removed earlier in
    // the same round is skipped without being touched, even if it has been destroyed, and one
    // added during the round waits for the next notification.
    for (IRealtimeCallbacks* target : targets) {
        if (std::find(targets_.begin(), targets_.end(), target) != targets_.end()) {
            callback(*target);
        }
    }
}

void NetRealtimeClient::ConnectUsingSettings(const RealtimeAuth& auth, const std::string& appId,
                                             const std::string& gameVersion) {
    // Connecting again replaces the old connection. This method does not itself notify the targets
    // that the old one has ended.
    if (connection_) {
        connection_->Close();
    }
    // The session state starts afresh, but paused_ and backgroundTimeout_ are kept: they are the
    // game's wishes and are sent again once the new connection is accepted.
    connected_ = false;
    inLobby_ = false;
    room_.reset();
    RpcConnection::Listener listener{
        [this](const std::string& push, const json& data) { OnPush(push, data); },
        [this](const RpcError& cause) { OnConnectionClosed(cause); },
    };
    connection_ = RpcConnection::Create(thread_, dispatcher_, settings_, std::string(wire::kRealtimePath),
                                        id(), std::move(listener), kEventPacing);
    json args = {
        {"appId", appId}, {"gameVersion", gameVersion}, {"userId", auth.userId}, {"auth", auth.parameters}};
    // connection_ is set from here on, but connected_ stays false until the answer, so JoinLobby
    // and the calls that enter a room do nothing in between.
    connection_->Request(wire::RealtimeOp::kConnect, std::move(args), [this](const RpcReply& reply) {
        if (reply.error) {
            spdlog::warn("realtime connection refused: {} ({})", reply.error->name, reply.error->message);
            // A refusal ends like a lost connection: the targets get OnDisconnected with the name
            // of the error as its cause.
            EndConnection(reply.error->name);
            return;
        }
        // Set before the targets are told, so that one may call JoinLobby or enter a room from
        // OnConnectedToMaster.
        connected_ = true;
        matchToRejoin_ = RunningMatchFromWire(reply.result);
        // Sends what was set while there was no connection. The timeout goes ahead of the pause,
        // in the same order as in SetPaused.
        SendBackgroundTimeout();
        if (paused_) {
            RequestLogged(wire::RealtimeOp::kSetPaused, {{"paused", true}});
        }
        Notify([](IRealtimeCallbacks& target) { target.OnConnectedToMaster(); });
    });
}

void NetRealtimeClient::Disconnect() {
    if (!connection_) {
        return;
    }
    connection_->Close();
    // Without a connection a second Disconnect() returns at the top and reports nothing.
    connection_.reset();
    // Remembered before the flag is cleared. A connection still waiting for its connect answer was
    // never announced to the targets, so its end is not announced either.
    const bool wasConnected = connected_;
    connected_ = false;
    inLobby_ = false;
    room_.reset();
    if (wasConnected) {
        // Posted instead of called directly, so that OnDisconnected does not run inside the
        // caller's own Disconnect().
        PostToMainThread(dispatcher_, id(), [this] {
            Notify([](IRealtimeCallbacks& target) { target.OnDisconnected(kDisconnectByClient); });
        });
    }
}

void NetRealtimeClient::OnConnectionClosed(const RpcError& cause) {
    spdlog::info("realtime connection ended: {} ({})", cause.name, cause.message);
    EndConnection(cause.name);
}

// The common end of a refused and of a lost connection. Both callers run from a callback of the
// connection, so the targets are told directly and not through a post.
void NetRealtimeClient::EndConnection(const std::string& cause) {
    if (connection_) {
        connection_->Close();
        connection_.reset();
    }
    connected_ = false;
    inLobby_ = false;
    room_.reset();
    // Must stay last: a target may call ConnectUsingSettings from OnDisconnected, and clearing the
    // state after that would wipe out the new connection.
    Notify([cause](IRealtimeCallbacks& target) { target.OnDisconnected(cause); });
}

// The value is stored in any case; without a connection it waits for the next accepted one.
void NetRealtimeClient::SetBackgroundTimeout(float seconds) {
    backgroundTimeout_ = seconds;
    if (connected_) {
        SendBackgroundTimeout();
    }
}

void NetRealtimeClient::SetPaused(bool paused) {
    if (paused == paused_) {
        return;
    }
    // Stored even while disconnected, since the connect answer reads it to tell the service of a
    // pause that began earlier.
    paused_ = paused;
    spdlog::info(paused ? "Application pause" : "Application resume");
    if (!connected_) {
        return;
    }
    // Raised before the pause and lowered after the return, so the short timeout never applies to a pause.
    if (paused) {
        // paused_ is already true here, so this sends the raised allowance; the call after the
        // return finds it false and sends the game's own value.
        SendBackgroundTimeout();
    }
    RequestLogged(wire::RealtimeOp::kSetPaused, {{"paused", paused}});
    if (!paused) {
        SendBackgroundTimeout();
    }
}

void NetRealtimeClient::SendBackgroundTimeout() {
    // The game has asked for nothing and there is no pause to cover, so the service keeps the
    // timeout it has.
    if (!backgroundTimeout_ && !paused_) {
        return;
    }
    // The value can be unset here only during a pause, so the 0 is never sent as a wish of the
    // game; it only enters the max() below. If the game asked for 5 seconds and the least
    // allowance were 60, a pause would send 60 and the return 5.
    const float asked = backgroundTimeout_.value_or(0);
    RequestLogged(wire::RealtimeOp::kSetBackgroundTimeout,
                  {{"seconds", paused_ ? std::max(asked, kLeastPausedAllowance) : asked}});
}

// For requests whose answer changes nothing here: a failure is logged and the targets are not
// told.
void NetRealtimeClient::RequestLogged(std::string_view op, json args) {
    if (!connection_) {
        return;
    }
    // The name is copied into a string because a string_view may no longer be valid when the
    // answer arrives.
    connection_->Request(op, std::move(args), [op = std::string(op)](const RpcReply& reply) {
        if (reply.error) {
            spdlog::warn("realtime {} failed: {} ({})", op, reply.error->name, reply.error->message);
        }
    });
}

void NetRealtimeClient::JoinLobby() {
    if (!connected_ || inLobby_ || InRoom()) {
        return;
    }
    connection_->Request(wire::RealtimeOp::kJoinLobby, nullptr, [this](const RpcReply& reply) {
        if (reply.error) {
            spdlog::warn("realtime joinLobby failed: {} ({})", reply.error->name, reply.error->message);
            return;
        }
        inLobby_ = true;
        // Cleared before the targets hear of the lobby, so that rooms listed during an earlier
        // stay do not mix with the new list.
        listedRooms_.clear();
        Notify([](IRealtimeCallbacks& target) { target.OnJoinedLobby(); });
    });
}

void NetRealtimeClient::JoinRandomRoom(const RoomProperties& expectedProperties) {
    EnterRoom(Entry::JoinRandom, wire::RealtimeOp::kJoinRandomRoom,
              {{"expectedProperties", ToWire(expectedProperties)}});
}

void NetRealtimeClient::JoinOrCreateRoom(const RoomProperties& expectedProperties,
                                         const RoomOptions& options) {
    json args = OptionsToWire(options);
    args["expectedProperties"] = ToWire(expectedProperties);
    EnterRoom(Entry::JoinOrCreate, wire::RealtimeOp::kJoinOrCreateRoom, std::move(args));
}

void NetRealtimeClient::CreateRoom(const std::string& name, const RoomOptions& options) {
    json args = OptionsToWire(options);
    args["name"] = name;
    EnterRoom(Entry::Create, wire::RealtimeOp::kCreateRoom, std::move(args));
}

void NetRealtimeClient::JoinRoom(const std::string& name) {
    EnterRoom(Entry::Join, wire::RealtimeOp::kJoinRoom, {{"name", name}});
}

// The shared path of the four ways into a room. The entry value is carried to the answer, where it
// decides whether the room counts as created and which failure callback fits.
void NetRealtimeClient::EnterRoom(Entry entry, std::string_view op, json args) {
    if (!connected_ || InRoom()) {
        return;
    }
    connection_->Request(op, std::move(args), [this, entry](const RpcReply& reply) {
        if (!reply.error) {
            // CreateRoom always counts as created, JoinOrCreateRoom only if the answer has
            // "created": true, and the two plain joins never do.
            const bool created = entry == Entry::Create ||
                                 (entry == Entry::JoinOrCreate && reply.result.value("created", false));
            OnRoomEntered(created, reply.result.value("room", json::object()));
            return;
        }
        const int code = reply.error->code;
        const std::string message = reply.error->message;
        // JoinOrCreate has no failure callback of its own and reports through OnCreateRoomFailed.
        Notify([entry, code, message](IRealtimeCallbacks& target) {
            switch (entry) {
                case Entry::Create:
                case Entry::JoinOrCreate:
                    target.OnCreateRoomFailed(code, message);
                    break;
                case Entry::Join:
                    target.OnJoinRoomFailed(code, message);
                    break;
                case Entry::JoinRandom:
                    target.OnJoinRandomFailed(code, message);
                    break;
            }
        });
    });
}

// The room is stored first, so its name and players are available in both callbacks. Each target
// gets OnCreatedRoom directly followed by OnJoinedRoom before the next target is called; a room
// merely joined gives the second alone.
void NetRealtimeClient::OnRoomEntered(bool created, const json& room) {
    TakeRoom(room, false);
    Notify([created](IRealtimeCallbacks& target) {
        if (created) {
            target.OnCreatedRoom();
        }
        target.OnJoinedRoom();
    });
}

void NetRealtimeClient::RejoinMatch(const std::string& matchId) {
    EnterMatch(wire::RealtimeOp::kRejoinMatch, {{"matchId", matchId}}, false);
}

void NetRealtimeClient::WatchMatch(const std::string& friendUserId) {
    EnterMatch(wire::RealtimeOp::kWatchMatch, {{"userId", friendUserId}}, true);
}

// The shared path of RejoinMatch and WatchMatch. Unlike EnterRoom, it answers a call in the wrong
// state with OnMatchEntryFailed, so the caller can count on hearing of the refusal.
void NetRealtimeClient::EnterMatch(std::string_view op, json args, bool watching) {
    // A seated member may ask for his own match again (its board to be rebuilt); anything else comes from
    // outside a room.
    const bool allowed = connected_ && (!InRoom() || (!watching && SeatedInRoomToStay()));
    if (!allowed) {
        // Told on a later frame, as an answer of the service would be.
        PostToMainThread(dispatcher_, id(), [this] {
            Notify([](IRealtimeCallbacks& target) {
                target.OnMatchEntryFailed("OperationNotAllowedInCurrentState");
            });
        });
        return;
    }
    connection_->Request(op, std::move(args), [this, watching](const RpcReply& reply) {
        if (reply.error) {
            spdlog::warn("realtime {} failed: {} ({})", watching ? "watchMatch" : "rejoinMatch",
                         reply.error->name, reply.error->message);
            Notify([error = reply.error->name](IRealtimeCallbacks& target) {
                target.OnMatchEntryFailed(error);
            });
            return;
        }
        TakeRoom(reply.result.value("room", json::object()), watching);
        // Back in his own match, the player has nothing left to rejoin. Watching a friend's match
        // leaves the offer standing.
        if (!watching) {
            matchToRejoin_.reset();
        }
        // Handed over before the next message is read, so the record is played before any live event.
        const MatchRecord record = RecordFromWire(reply.result.value("record", json::object()));
        // The record is captured by reference, which holds because Notify calls the targets before
        // it returns. A target that needs the record later must copy it.
        Notify([&record](IRealtimeCallbacks& target) { target.OnMatchEntered(record); });
    });
}

// The room is built aside and moved in at the end, so a field that throws while being read leaves
// the previous room_ as it was. A player list that is missing reads as empty.
void NetRealtimeClient::TakeRoom(const json& room, bool watching) {
    Room entered;
    entered.name = room.value("name", std::string());
    entered.maxPlayers = room.value("maxPlayers", 0);
    entered.isOpen = room.value("isOpen", true);
    entered.isVisible = room.value("isVisible", true);
    entered.customProperties = PropertiesFromWire(room.value("customProperties", json::object()));
    for (const json& player : room.value("players", json::array())) {
        entered.players.push_back(PlayerFromWire(player));
    }
    entered.masterActor = room.value("masterActorNumber", 0);
    // A missing number becomes 0, which is also what LocalActorNumber gives outside a room.
    entered.localActor = room.value("actorNumber", 0);
    entered.watching = watching;
    room_ = std::move(entered);
    // Entering a room leaves the lobby, without a word from the service.
    inLobby_ = false;
    listedRooms_.clear();
}

// The room stays in room_ until the service answers, so its name and players can still be read
// meanwhile. The leaving flag stops a second leave and makes InRoomToStay false.
void NetRealtimeClient::LeaveRoom() {
    if (!InRoom() || room_->leaving) {
        return;
    }
    // What the room still sends before the service has taken the leave is no longer the game's.
    room_->leaving = true;
    connection_->Request(wire::RealtimeOp::kLeaveRoom, nullptr, [this](const RpcReply& reply) {
        if (reply.error) {
            spdlog::warn("realtime leaveRoom failed: {} ({})", reply.error->name, reply.error->message);
            // The room may have gone while the answer was on its way, through OnRemovedFromRoom or
            // a lost connection. If it is still there, the player is back in it as before.
            if (room_) {
                room_->leaving = false;
            }
            return;
        }
        room_.reset();
        Notify([](IRealtimeCallbacks& target) { target.OnLeftRoom(); });
    });
}

bool NetRealtimeClient::InRoomToStay() const {
    return room_ && !room_->leaving;
}

std::string NetRealtimeClient::RoomName() const {
    return room_ ? room_->name : std::string();
}

int NetRealtimeClient::RoomPlayerCount() const {
    return room_ ? static_cast<int>(room_->players.size()) : 0;
}

RoomProperties NetRealtimeClient::RoomCustomProperties() const {
    return room_ ? room_->customProperties : RoomProperties{};
}

// Adds or overwrites the named keys and leaves the others alone. No callback is raised here;
// OnRoomPropertiesUpdate comes from a push.
void NetRealtimeClient::SetRoomProperties(const RoomProperties& changed) {
    if (!SeatedInRoomToStay()) {
        return;
    }
    // Taken at once here, as the other members take it from the push.
    for (const auto& [key, value] : changed) {
        room_->customProperties[key] = value;
    }
    RequestLogged(wire::RealtimeOp::kSetRoomProperties, {{"properties", ToWire(changed)}});
}

void NetRealtimeClient::CloseAndHideRoom() {
    if (!SeatedInRoomToStay()) {
        return;
    }
    // Set here without waiting for the service, like the properties in SetRoomProperties.
    room_->isOpen = false;
    room_->isVisible = false;
    RequestLogged(wire::RealtimeOp::kSetRoomFlags, {{"isOpen", false}, {"isVisible", false}});
}

// The master flag is worked out on request and not kept in the player list. When masterActor goes
// from 1 to 2, both players are described correctly without an edit to their entries.
RealtimePlayer NetRealtimeClient::Described(RealtimePlayer player) const {
    player.isMaster = room_ && player.actorNumber == room_->masterActor;
    return player;
}

std::vector<RealtimePlayer> NetRealtimeClient::PlayerList() const {
    std::vector<RealtimePlayer> players;
    if (room_) {
        for (const RealtimePlayer& player : room_->players) {
            players.push_back(Described(player));
        }
    }
    return players;
}

bool NetRealtimeClient::IsMasterClient() const {
    return room_ && room_->localActor == room_->masterActor;
}

int NetRealtimeClient::LocalActorNumber() const {
    return room_ ? room_->localActor : 0;
}

void NetRealtimeClient::RaiseEvent(std::uint8_t code, const EventContent& content) {
    if (!SeatedInRoomToStay()) {
        return;
    }
    // Sent without a reply handler, unlike the requests. A refusal comes back as its own push and
    // reaches the targets through OnEventRefused.
    connection_->Send(wire::RealtimeOp::kRaiseEvent, {{"code", code}, {"content", ToWire(content)}});
}

EventHandlerId NetRealtimeClient::AddEventHandler(RoomEventHandler handler) {
    // The counter only goes up, so the id of a removed handler is not handed out again and an old
    // id cannot remove a newer handler.
    const EventHandlerId id = nextHandler_++;
    handlers_.emplace(id, std::move(handler));
    return id;
}

void NetRealtimeClient::RemoveEventHandler(EventHandlerId id) {
    handlers_.erase(id);
}

// The order of the branches matters. Those above the InRoomToStay test apply outside a room as
// well; those below it use room_ unchecked and rely on that test. A push that matches no name is
// ignored.
void NetRealtimeClient::OnPush(const std::string& push, const json& data) {
    try {
        if (push == wire::RealtimePush::kRoomList) {
            OnRoomListed(data);
        } else if (push == wire::RealtimePush::kConnectedToMaster) {
            // The same callback as after the connect answer, so a target can hear it more than
            // once on one connection.
            Notify([](IRealtimeCallbacks& target) { target.OnConnectedToMaster(); });
        } else if (push == wire::RealtimePush::kMatchSettled) {
            Notify([settled = MatchSettledFromWire(data)](IRealtimeCallbacks& target) {
                target.OnMatchSettled(settled);
            });
        } else if (push == wire::RealtimePush::kRemovedFromRoom) {
            // Stands above the room test because a removal must also be handled while a leave is
            // still waiting for its answer.
            OnRemovedFromRoom(data.at("error").get<std::string>());
        } else if (!InRoomToStay()) {
            return;  // what is left concerns a room this client has left or is leaving
        } else if (push == wire::RealtimePush::kPlayerEntered) {
            const RealtimePlayer player = PlayerFromWire(data.at("player"));
            // Added before the targets are told, so RoomPlayerCount already includes the newcomer
            // in OnPlayerEnteredRoom.
            room_->players.push_back(player);
            Notify([described = Described(player)](IRealtimeCallbacks& target) {
                target.OnPlayerEnteredRoom(described);
            });
        } else if (push == wire::RealtimePush::kPlayerLeft) {
            OnPlayerLeft(PlayerFromWire(data.at("player")));
        } else if (push == wire::RealtimePush::kPlayerAway) {
            const int seconds = data.value("seconds", 0);
            // A player who is away keeps his place in the player list; the targets are told and
            // nothing else changes.
            Notify([described = Described(PlayerFromWire(data.at("player"))),
                    seconds](IRealtimeCallbacks& target) { target.OnPlayerAway(described, seconds); });
        } else if (push == wire::RealtimePush::kPlayerReturned) {
            Notify([described = Described(PlayerFromWire(data.at("player")))](IRealtimeCallbacks& target) {
                target.OnPlayerReturned(described);
            });
        } else if (push == wire::RealtimePush::kMasterClientSwitched) {
            RealtimePlayer master = PlayerFromWire(data.at("player"));
            // Changed before Described() runs, as that compares with masterActor; the other way
            // round the new master would be reported without the flag.
            room_->masterActor = master.actorNumber;
            Notify([described = Described(master)](IRealtimeCallbacks& target) {
                target.OnMasterClientSwitched(described);
            });
        } else if (push == wire::RealtimePush::kRoomPropertiesChanged) {
            const RoomProperties changed = PropertiesFromWire(data.at("properties"));
            for (const auto& [key, value] : changed) {
                // The push carries the changed keys, so they are merged into the stored properties
                // and not put in place of them.
                room_->customProperties[key] = value;
            }
            Notify([changed](IRealtimeCallbacks& target) { target.OnRoomPropertiesUpdate(changed); });
        } else if (push == wire::RealtimePush::kEventRefused) {
            Notify([refusal = RefusalFromWire(data)](IRealtimeCallbacks& target) {
                target.OnEventRefused(refusal);
            });
        } else if (push == wire::RealtimePush::kMatchResult) {
            Notify([result = MatchResultFromWire(data)](IRealtimeCallbacks& target) {
                target.OnMatchResult(result);
            });
        } else if (push == wire::RealtimePush::kEvent) {
            const auto code = static_cast<std::uint8_t>(data.at("code").get<int>());
            const EventContent content = ContentFromWire(data.value("content", json()));
            const int sender = data.at("sender").get<int>();
            // A handler may remove itself (or another) while it is called.
            const auto handlers = handlers_;
            // Works as in Notify: a handler removed during the round is skipped, and one added
            // waits for the next event. The copy also keeps a handler's function alive while it
            // removes itself.
            for (const auto& [id, handler] : handlers) {
                if (handlers_.contains(id)) {
                    handler(code, content, sender);
                }
            }
        }
    } catch (const json::exception& error) {
        // A push that cannot be read is logged and dropped, and the connection goes on with the
        // next one.
        spdlog::warn("realtime push {} could not be read: {}", push, error.what());
    }
}

// The room is gone for this client as after its own leave, whether or not it was leaving already.
void NetRealtimeClient::OnRemovedFromRoom(const std::string& error) {
    // Without a room there is nothing to be removed from, so a late push does not raise OnLeftRoom
    // again.
    if (!room_) {
        return;
    }
    spdlog::warn("realtime: removed from room {} ({})", room_->name, error);
    room_.reset();
    // All targets learn the reason before any of them hears OnLeftRoom, and a target that handles
    // only OnLeftRoom still cleans up.
    Notify([error](IRealtimeCallbacks& target) { target.OnRemovedFromRoom(error); });
    Notify([](IRealtimeCallbacks& target) { target.OnLeftRoom(); });
}

// Matched by actor number, as the pushed player is a fresh copy. A master who leaves is still
// described as master if the push arrives before the one that names his successor.
void NetRealtimeClient::OnPlayerLeft(const RealtimePlayer& player) {
    const RealtimePlayer described = Described(player);
    std::erase_if(room_->players,
                  [&](const RealtimePlayer& member) { return member.actorNumber == player.actorNumber; });
    Notify([described](IRealtimeCallbacks& target) { target.OnPlayerLeftRoom(described); });
}

void NetRealtimeClient::OnRoomListed(const json& data) {
    // Lists still arriving after the lobby was left, for instance by entering a room, are dropped.
    if (!inLobby_) {
        return;
    }
    // A full list replaces what is known, any other is a change to it. With A and B known, rooms
    // [C] and removed [A] give B and C; the same push marked full gives C alone.
    if (data.value("full", false)) {
        listedRooms_.clear();
    }
    for (const json& listing : data.value("rooms", json::array())) {
        RoomInfo room = ListingFromWire(listing);
        // A room listed again under the same name replaces its earlier entry.
        listedRooms_.insert_or_assign(room.name, std::move(room));
    }
    for (const json& removed : data.value("removed", json::array())) {
        listedRooms_.erase(removed.get<std::string>());
    }
    // The targets get the complete list after each push and need not apply changes themselves.
    std::vector<RoomInfo> rooms;
    for (const auto& [name, room] : listedRooms_) {
        rooms.push_back(room);
    }
    Notify([rooms](IRealtimeCallbacks& target) { target.OnRoomListUpdate(rooms); });
}

}  // namespace tiravel::net
