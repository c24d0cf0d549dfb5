#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "wire/WireNames.h"

namespace tiravel::server {

// The refusals of the room service, in the names and numbers both sides share.
using RoomError = wire::RoomError;
namespace RoomErrors = wire::RoomErrors;

// The error reply to a request, in the same shape as every other error reply of the server.
std::string EncodeRoomError(std::optional<std::uint64_t> requestId, const RoomError& error);

}  // namespace tiravel::server
