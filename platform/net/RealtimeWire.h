#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "platform/services/RealtimeClient.h"

namespace tiravel::net {

// Room properties, event contents and players as /realtime writes them.
nlohmann::json ToWire(const RoomProperties& properties);
nlohmann::json ToWire(const EventContent& content);
// Values that are neither a string nor a 32-bit integer are left out.
RoomProperties PropertiesFromWire(const nlohmann::json& properties);
// Anything but null, a 32-bit integer or a string reads as nothing.
EventContent ContentFromWire(const nlohmann::json& content);
RealtimePlayer PlayerFromWire(const nlohmann::json& player);
RoomInfo ListingFromWire(const nlohmann::json& listing);
// The record of rejoinMatch's and watchMatch's replies; an event without a code in 0..255 is left out.
MatchRecord RecordFromWire(const nlohmann::json& record);
// The "match" of connect's reply, when it names one.
std::optional<RunningMatch> RunningMatchFromWire(const nlohmann::json& connectReply);
// The options of a room to open, as the arguments of createRoom (without its name) and joinOrCreateRoom.
nlohmann::json OptionsToWire(const RoomOptions& options);
// The pushes of a refereed room; a push without a field it must have throws nlohmann::json::exception.
MatchResultNews MatchResultFromWire(const nlohmann::json& data);
// A value that is not a string is kept in its JSON text.
MatchSettledNews MatchSettledFromWire(const nlohmann::json& data);
EventRefusal RefusalFromWire(const nlohmann::json& data);

}  // namespace tiravel::net
