#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "server/MessageCodec.h"
#include "server/realtime/RealtimeLimits.h"
#include "server/realtime/RealtimeTypes.h"

namespace tiravel::server {

struct ConnectCommand {
    std::string appId;
    std::string gameVersion;
    std::string userId;
    std::string username;  // custom authentication parameter "username"
    std::string token;     // custom authentication parameter "Token"
};
struct JoinLobbyCommand {};
struct LeaveLobbyCommand {};
struct CreateRoomCommand {
    std::string name;  // empty: the server names the room
    RoomOptions options;
};
struct JoinRoomCommand {
    std::string name;
};
struct JoinRandomRoomCommand {
    RoomProperties expectedProperties;
};
// A random join that opens a room with `options` when no room matches, in one step: two players who
// search the same table at the same moment meet in one room. The options' custom properties hold every
// expected property, so the room opened is one the next search finds.
struct JoinOrCreateRoomCommand {
    RoomProperties expectedProperties;
    RoomOptions options;
};
struct LeaveRoomCommand {};
struct SetRoomPropertiesCommand {
    RoomProperties changed;
};
struct SetRoomFlagsCommand {
    std::optional<bool> isOpen;
    std::optional<bool> isVisible;
};
struct RaiseEventCommand {
    std::uint8_t code = 0;
    EventContent content;
};
struct SetBackgroundTimeoutCommand {
    double seconds = 0;
};
struct SetPausedCommand {
    bool paused = false;
};
struct PingCommand {};
struct RejoinMatchCommand {
    std::string matchId;
};
struct WatchMatchCommand {
    std::string userId;  // the friend whose match it is
};

using RealtimeCommand =
    std::variant<ConnectCommand, JoinLobbyCommand, LeaveLobbyCommand, CreateRoomCommand, JoinRoomCommand,
                 JoinRandomRoomCommand, JoinOrCreateRoomCommand, LeaveRoomCommand, SetRoomPropertiesCommand,
                 SetRoomFlagsCommand, RaiseEventCommand, SetBackgroundTimeoutCommand, SetPausedCommand,
                 PingCommand, RejoinMatchCommand, WatchMatchCommand>;

// Turns the arguments of a /realtime request into a command, checking every type and bound. Throws
// ServiceError (UnknownOperation, InvalidArguments, DataLimitExceeded) for anything else.
RealtimeCommand DecodeRealtimeCommand(const Request& request, const RealtimeLimits& limits);

// The arguments of a relayed event as clients write them, {"code":N,"content":"text"} without spaces or
// escapes, read without a JSON document; nullopt for any other form (and anything DecodeRealtimeCommand
// would refuse), which then goes through it.
std::optional<RaiseEventCommand> ReadPlainRaiseEvent(std::string_view args, const RealtimeLimits& limits);

}  // namespace tiravel::server
