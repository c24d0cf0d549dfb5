#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "wire/RoomValues.h"

namespace tiravel {

using wire::EventContent;
using wire::PropertyValue;
using wire::RoomOptions;
using wire::RoomProperties;

struct RealtimePlayer {
    int actorNumber = 0;
    std::string name;    // the player's name in the service: the backend player id
    std::string userId;  // the same id
    bool isMaster = false;
};

// A room as listed in the lobby.
struct RoomInfo {
    std::string name;
    int playerCount = 0;
    int maxPlayers = 0;
    bool isOpen = true;
    RoomProperties lobbyProperties;
};

// A running match the player holds a seat in, as the service names it when the player connects.
struct RunningMatch {
    std::string room;
    std::string matchId;
};

// One event of a match as its room announced or relayed it, numbered from 1.
struct RecordedEvent {
    int number = 0;
    std::uint8_t code = 0;
    EventContent content;
    int senderActor = 0;
};

// A running match so far, as a returning player or a watcher receives it: the properties of its start and
// its events in order. It never holds the dice's secret seed.
struct MatchRecord {
    std::vector<RecordedEvent> events;
    RoomProperties properties;
};

struct RealtimeAuth {
    std::string userId;
    std::map<std::string, std::string> parameters;  // "username" and "Token"
};

// The result of a refereed match (push "matchResult"): the places by seat id, first place first (after a
// stalemate only the seats that took one), the revealed dice seed and the nonce list the dice were drawn
// with, hexadecimal.
struct MatchResultNews {
    struct Nonce {
        int seat = 0;
        std::string nonce;
    };
    std::string matchId;
    std::vector<std::string> places;
    bool stalemate = false;
    std::string seed;
    std::vector<Nonce> nonces;
    // The place of every super dice among the match's announced rolls, counted from 1.
    std::vector<std::uint32_t> superDice;
};

// The server's settlement of a refereed match is durable (push "matchSettled"): the record keys it
// changed for this player, with their new values.
struct MatchSettledNews {
    std::string matchId;
    std::string state;
    std::map<std::string, std::string> values;
};

// The server refused one of this client's events (push "eventRefused"); nobody else saw it.
struct EventRefusal {
    int code = 0;
    std::string error;  // "NotYourTurn", "BoardDiffers", ...
    std::string detail;
};

// Everything the room service reports. Override what you need; the rest does nothing.
class IRealtimeCallbacks {
  public:
    virtual ~IRealtimeCallbacks() = default;
    virtual void OnConnectedToMaster() {}
    virtual void OnJoinedLobby() {}
    virtual void OnLeftLobby() {}
    virtual void OnRoomListUpdate(const std::vector<RoomInfo>& /*rooms*/) {}
    virtual void OnJoinRandomFailed(int /*code*/, const std::string& /*message*/) {}
    virtual void OnCreateRoomFailed(int /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinRoomFailed(int /*code*/, const std::string& /*message*/) {}
    virtual void OnCreatedRoom() {}
    virtual void OnJoinedRoom() {}
    virtual void OnLeftRoom() {}
    virtual void OnPlayerEnteredRoom(const RealtimePlayer& /*player*/) {}
    virtual void OnPlayerLeftRoom(const RealtimePlayer& /*player*/) {}
    virtual void OnMasterClientSwitched(const RealtimePlayer& /*newMaster*/) {}
    virtual void OnRoomPropertiesUpdate(const RoomProperties& /*changed*/) {}
    virtual void OnDisconnected(const std::string& /*cause*/) {}
    // The service took this client out of its room ("InsufficientBalance": it could not pay the stake at
    // the start). OnLeftRoom follows at once, then OnConnectedToMaster.
    virtual void OnRemovedFromRoom(const std::string& /*error*/) {}
    virtual void OnEventRefused(const EventRefusal& /*refusal*/) {}
    virtual void OnMatchResult(const MatchResultNews& /*result*/) {}
    // Comes also after the room is left, while the connection lasts.
    virtual void OnMatchSettled(const MatchSettledNews& /*settled*/) {}
    // RejoinMatch or WatchMatch entered the match's room: its record comes before any live event of it.
    virtual void OnMatchEntered(const MatchRecord& /*record*/) {}
    // RejoinMatch or WatchMatch was refused: the error's name ("NotInMatch", "MatchOver", "NotFriends",
    // "GameFull", or the client's own such as "ConnectionLost").
    virtual void OnMatchEntryFailed(const std::string& /*error*/) {}
    // A seated player's connection dropped: the seat waits `seconds` for him before he counts as gone.
    virtual void OnPlayerAway(const RealtimePlayer& /*player*/, int /*seconds*/) {}
    virtual void OnPlayerReturned(const RealtimePlayer& /*player*/) {}
};

// Receives every event of the room: (code, content, sender's actor number).
using RoomEventHandler = std::function<void(std::uint8_t code, const EventContent& content, int senderActor)>;
using EventHandlerId = std::uint64_t;

// The realtime room service client: lobby, rooms with custom properties, a master client per room, and
// events between room members. Callbacks and events arrive on the main thread.
class IRealtimeClient {
  public:
    virtual ~IRealtimeClient() = default;

    virtual void AddCallbackTarget(IRealtimeCallbacks& target) = 0;
    virtual void RemoveCallbackTarget(IRealtimeCallbacks& target) = 0;

    // Clients of different game versions never meet.
    virtual void ConnectUsingSettings(const RealtimeAuth& auth, const std::string& appId,
                                      const std::string& gameVersion) = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() const = 0;
    virtual void SetBackgroundTimeout(float seconds) = 0;
    // The app went to the background (true) or came back (false): the service keeps the connection for the
    // background timeout without expecting answers meanwhile.
    virtual void SetPaused(bool paused) = 0;

    // The running match the service named when this connection was made, if the player holds a seat in one.
    virtual std::optional<RunningMatch> MatchToRejoin() const = 0;
    // Takes the player's seat in his running match again, with this connection (OnMatchEntered).
    virtual void RejoinMatch(const std::string& matchId) = 0;
    // Enters a friend's running match as a watcher: no seat, and nothing of this client reaches the room.
    virtual void WatchMatch(const std::string& friendUserId) = 0;
    // In a room as a watcher.
    virtual bool Watching() const = 0;

    virtual void JoinLobby() = 0;
    virtual bool InLobby() const = 0;
    virtual void JoinRandomRoom(const RoomProperties& expectedProperties) = 0;
    // Joins a random room as JoinRandomRoom does or, when none matches, opens an unnamed one with `options`
    // in the same step of the service, so two players searching at once meet in one room. OnCreatedRoom
    // comes before OnJoinedRoom when the room was opened; a failure is OnCreateRoomFailed.
    virtual void JoinOrCreateRoom(const RoomProperties& expectedProperties, const RoomOptions& options) = 0;
    // An empty name asks the service to make one up.
    virtual void CreateRoom(const std::string& name, const RoomOptions& options) = 0;
    virtual void JoinRoom(const std::string& name) = 0;
    // From this call on the room is over for the game: nothing more of it reaches the callbacks or the event
    // handlers (players entering or leaving, a new master, changed properties, events), however late the
    // service sent it, and nothing more of the game reaches the room. InRoom() holds until the service has
    // taken the leave; OnLeftRoom (then OnConnectedToMaster) says so, and only then can another room be
    // entered.
    virtual void LeaveRoom() = 0;

    virtual bool InRoom() const = 0;
    virtual std::string RoomName() const = 0;
    virtual int RoomPlayerCount() const = 0;
    virtual RoomProperties RoomCustomProperties() const = 0;
    virtual void SetRoomProperties(const RoomProperties& changed) = 0;
    // Closes the room to joins and hides it from the lobby.
    virtual void CloseAndHideRoom() = 0;
    virtual std::vector<RealtimePlayer> PlayerList() const = 0;
    virtual bool IsMasterClient() const = 0;
    virtual int LocalActorNumber() const = 0;

    // Reliable, to every other member in sending order; outside a room it goes nowhere.
    virtual void RaiseEvent(std::uint8_t code, const EventContent& content) = 0;
    virtual EventHandlerId AddEventHandler(RoomEventHandler handler) = 0;
    virtual void RemoveEventHandler(EventHandlerId id) = 0;
};

}  // namespace tiravel
