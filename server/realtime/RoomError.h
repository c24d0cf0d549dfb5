#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tiravel::server {

// The refusals of the room service. Their numbers are the room service's own, which the game's
// clients know: never renumber one.
struct RoomError {
    std::string_view name;
    int code;
    std::string_view message;

    bool operator==(const RoomError& other) const { return code == other.code; }
};

namespace RoomErrors {
inline constexpr RoomError kInvalidAuthentication{"InvalidAuthentication", 32767, "Invalid authentication"};
inline constexpr RoomError kRoomNameTaken{"GameIdAlreadyExists", 32766,
                                          "A game with the specified id already exist."};
inline constexpr RoomError kRoomFull{"GameFull", 32765, "Game full"};
inline constexpr RoomError kRoomClosed{"GameClosed", 32764, "Game closed"};
inline constexpr RoomError kNoMatchFound{"NoRandomMatchFound", 32760, "No match found"};
inline constexpr RoomError kRoomMissing{"GameDoesNotExist", 32758, "Game does not exist"};
inline constexpr RoomError kInvalidAppId{"InvalidAppId", 32755, "Unknown application id"};
inline constexpr RoomError kUnsupportedVersion{"UnsupportedGameVersion", 32756,
                                               "This game version is not served here"};
inline constexpr RoomError kServerFull{"ServerFull", 32757, "No more rooms on this server"};
inline constexpr RoomError kNotAllowed{"OperationNotAllowedInCurrentState", -3,
                                       "Operation not allowed in the current state"};
}  // namespace RoomErrors

// The error reply to a request, in the same shape as every other error reply of the server.
std::string EncodeRoomError(std::optional<std::uint64_t> requestId, const RoomError& error);

}  // namespace tiravel::server
