#pragma once

// The names and numbers of tiravel-server's realtime and chat protocols that the server and the game's
// clients both spell (docs/protocol.md). Nothing here knows either side: plain constants only.

#include <string_view>

namespace tiravel::wire {

inline constexpr std::string_view kRealtimePath = "/realtime";
inline constexpr std::string_view kChatPath = "/chat";

// ---- /realtime

// The operations of /realtime, as the "op" of a request.
namespace RealtimeOp {
inline constexpr std::string_view kConnect = "connect";
inline constexpr std::string_view kJoinLobby = "joinLobby";
inline constexpr std::string_view kLeaveLobby = "leaveLobby";
inline constexpr std::string_view kCreateRoom = "createRoom";
inline constexpr std::string_view kJoinRoom = "joinRoom";
inline constexpr std::string_view kJoinRandomRoom = "joinRandomRoom";
// Joins the oldest matching room or, when none matches, opens one with the given options, in one step.
inline constexpr std::string_view kJoinOrCreateRoom = "joinOrCreateRoom";
inline constexpr std::string_view kLeaveRoom = "leaveRoom";
inline constexpr std::string_view kSetRoomProperties = "setRoomProperties";
inline constexpr std::string_view kSetRoomFlags = "setRoomFlags";
inline constexpr std::string_view kRaiseEvent = "raiseEvent";
inline constexpr std::string_view kSetBackgroundTimeout = "setBackgroundTimeout";
inline constexpr std::string_view kSetPaused = "setPaused";
inline constexpr std::string_view kPing = "ping";
// Refereed rooms: back into the player's own running match, its connection replacing the one it lost.
inline constexpr std::string_view kRejoinMatch = "rejoinMatch";
// Refereed rooms: a friend's running match, heard from its record on without a seat.
inline constexpr std::string_view kWatchMatch = "watchMatch";
}  // namespace RealtimeOp

// The pushes of /realtime, as the "push" of a server message.
namespace RealtimePush {
inline constexpr std::string_view kRoomList = "roomList";
inline constexpr std::string_view kPlayerEntered = "playerEntered";
inline constexpr std::string_view kPlayerLeft = "playerLeft";
inline constexpr std::string_view kMasterClientSwitched = "masterClientSwitched";
inline constexpr std::string_view kRoomPropertiesChanged = "roomPropertiesChanged";
inline constexpr std::string_view kEvent = "event";
inline constexpr std::string_view kConnectedToMaster = "connectedToMaster";
// Refereed rooms: a turn event the server refused, to its sender alone.
inline constexpr std::string_view kEventRefused = "eventRefused";
// Refereed rooms: a member taken out before the start (a stake it cannot pay), before connectedToMaster.
inline constexpr std::string_view kRemovedFromRoom = "removedFromRoom";
// Refereed rooms: the places by the server's record and the dice's seed, to every member.
inline constexpr std::string_view kMatchResult = "matchResult";
// Refereed rooms: the settlement is durable; the keys it changed for the member's record.
inline constexpr std::string_view kMatchSettled = "matchSettled";
// Refereed rooms: a seat's connection dropped; it keeps its seat for "seconds" to come back.
inline constexpr std::string_view kPlayerAway = "playerAway";
// Refereed rooms: an away seat's player is back (rejoinMatch).
inline constexpr std::string_view kPlayerReturned = "playerReturned";
}  // namespace RealtimePush

// A refusal of the room service: its name and number (the number is what clients test; never renumber
// one) and the message the server sends with it.
struct RoomError {
    std::string_view name;
    int code;
    std::string_view message;

    constexpr bool operator==(const RoomError& other) const { return code == other.code; }
};

namespace RoomErrors {
inline constexpr RoomError kInvalidAuthentication{"InvalidAuthentication", 32767, "Invalid authentication"};
inline constexpr RoomError kRoomNameTaken{"GameIdAlreadyExists", 32766,
                                          "A game with the specified id already exist."};
inline constexpr RoomError kRoomFull{"GameFull", 32765, "Game full"};
inline constexpr RoomError kRoomClosed{"GameClosed", 32764, "Game closed"};
inline constexpr RoomError kNoMatchFound{"NoRandomMatchFound", 32760, "No match found"};
inline constexpr RoomError kRoomMissing{"GameDoesNotExist", 32758, "Game does not exist"};
inline constexpr RoomError kServerFull{"ServerFull", 32757, "No more rooms on this server"};
inline constexpr RoomError kUnsupportedVersion{"UnsupportedGameVersion", 32756,
                                               "This game version is not served here"};
inline constexpr RoomError kInvalidAppId{"InvalidAppId", 32755, "Unknown application id"};
inline constexpr RoomError kRoomLimitReached{"RoomLimitReached", 32754, "This account holds its most rooms"};
inline constexpr RoomError kServerDraining{"ServerDraining", 32753,
                                           "This server is draining for a restart: it opens and fills no new "
                                           "tables, try again on another"};
// Refereed rooms: the player holds no seat in a running match of that id (the number is the backend's).
inline constexpr RoomError kNotInMatch{"NotInMatch", 1083, "No running match of yours has this id"};
inline constexpr RoomError kMatchOver{"MatchOver", 32752, "The match is over"};
inline constexpr RoomError kNotFriends{"NotFriends", 32751, "Only a friend's match can be watched"};
inline constexpr RoomError kNotAllowed{"OperationNotAllowedInCurrentState", -3,
                                       "Operation not allowed in the current state"};
}  // namespace RoomErrors

// The custom room properties the game sets and reads.
namespace RoomProperty {
// Online table: the match filter, mode name + type name + stake ("ClassicTwoPlayer500"). Listed.
inline constexpr std::string_view kMatchFilter = "m";
// Online table: declared as listed in the lobby; never given a value.
inline constexpr std::string_view kVersion = "v";
// Online table: the computer players' delays; set by the server in a refereed room.
inline constexpr std::string_view kBotMoves = "bt";
// Online table: the index of the seat that moves first; set by the server in a refereed room.
inline constexpr std::string_view kFirstPlayer = "fp";
// Private room: its stake in coins (32-bit integer).
inline constexpr std::string_view kPrivateStake = "pc";
// Private room: its game mode by name ("Classic", "Master", "Quick"); every joiner plays it.
inline constexpr std::string_view kPrivateMode = "pm";
// Refereed rooms, set by the server at the start: the seat ids in seat order joined by ';'.
inline constexpr std::string_view kSeatIds = "sd";
// Refereed rooms, set by the server: the match id the dice use.
inline constexpr std::string_view kMatchId = "mi";
// Refereed rooms, set by the server: the dice's commitment, 64 lowercase hex digits.
inline constexpr std::string_view kDiceCommitment = "dc";
}  // namespace RoomProperty

// How many events a connection may raise: a bucket of kEventBurst, refilled at kEventsPerSecond. An
// event beyond it is refused with TooManyRequests and dropped, so a client queues and paces its own.
inline constexpr double kEventsPerSecond = 15.0;
inline constexpr double kEventBurst = 30.0;

// ---- /chat

namespace ChatOp {
inline constexpr std::string_view kConnect = "connect";
inline constexpr std::string_view kSubscribe = "subscribe";
inline constexpr std::string_view kUnsubscribe = "unsubscribe";
inline constexpr std::string_view kSetStatus = "setStatus";
inline constexpr std::string_view kAddFriends = "addFriends";
inline constexpr std::string_view kRemoveFriends = "removeFriends";
inline constexpr std::string_view kSendPrivateMessage = "sendPrivateMessage";
inline constexpr std::string_view kPing = "ping";
}  // namespace ChatOp

namespace ChatPush {
inline constexpr std::string_view kStatusUpdate = "statusUpdate";
inline constexpr std::string_view kPrivateMessage = "privateMessage";
}  // namespace ChatPush

// The chat service's status numbers.
namespace ChatStatus {
inline constexpr int kOffline = 0;
inline constexpr int kInvisible = 1;
inline constexpr int kOnline = 2;
inline constexpr int kAway = 3;
inline constexpr int kDoNotDisturb = 4;
inline constexpr int kLookingForGroup = 5;
inline constexpr int kPlaying = 6;
}  // namespace ChatStatus

}  // namespace tiravel::wire
