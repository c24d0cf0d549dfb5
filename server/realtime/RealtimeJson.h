#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "server/realtime/RealtimeLimits.h"
#include "server/realtime/RealtimeTypes.h"

namespace tiravel::server {

// The JSON forms of properties, event contents and lobby listings on the /realtime endpoint.
nlohmann::json PropertiesToJson(const RoomProperties& properties);
nlohmann::json ContentToJson(const EventContent& content);
// Whether `text` stands in a JSON string as it is: no quote, backslash or control character.
bool IsPlainJsonText(std::string_view text);
// Appends an event's content to a JSON text as its value.
void AppendContentJson(std::string& out, const EventContent& content);
nlohmann::json ListingToJson(const RoomListing& listing);

// Reads a properties object: string keys, values that are strings or 32-bit integers, within the limits.
// Throws ServiceError(InvalidArguments or DataLimitExceeded).
RoomProperties PropertiesFromJson(const nlohmann::json& value, const RealtimeLimits& limits);
// Checks that a room's properties together stay within the limits.
void CheckPropertyBudget(const RoomProperties& properties, const RealtimeLimits& limits);

}  // namespace tiravel::server
