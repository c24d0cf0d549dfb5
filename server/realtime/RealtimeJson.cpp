/*
 * Converts properties, event contents and lobby listings to and from JSON. Reading is strict:
 * counts, key lengths, value types and the total size are checked before a property set is handed
 * out. Writing accepts whatever the types can hold, with a shortcut for event text that needs no
 * escaping.
 */
#include "server/realtime/RealtimeJson.h"

#include <algorithm>
#include <limits>
#include <string>

#include "server/Overloaded.h"
#include "server/ServiceError.h"

namespace tiravel::server {

namespace {

nlohmann::json ValueToJson(const PropertyValue& value) {
    return std::visit([](const auto& v) { return nlohmann::json(v); }, value);
}

// Strings are checked for length and integers for the 32-bit range. Floats, booleans, null, arrays
// and objects reach the throw at the end.
PropertyValue PropertyValueFromJson(const std::string& key, const nlohmann::json& value,
                                    const RealtimeLimits& limits) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.size() > limits.maxPropertyStringLength) {
            throw ServiceError(ErrorCode::DataLimitExceeded, "property value too long",
                               {{"key", key}, {"maxLength", limits.maxPropertyStringLength}});
        }
        return text;
    }
    if (value.is_number_integer()) {
        // The JSON library keeps large positive numbers as unsigned, so those are compared
        // unsigned. Read as signed, 18446744073709551615 would become -1 and seem to fit.
        const bool fits = value.is_number_unsigned()
                              ? value.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max()
                              : value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                                    value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
        // An integer that does not fit, such as 2147483648, is not cut down but falls through to
        // the same error as a wrong type.
        if (fits) {
            return static_cast<std::int32_t>(value.get<std::int64_t>());
        }
    }
    throw ServiceError(ErrorCode::InvalidArguments, "property values are strings or 32-bit integers",
                       {{"key", key}});
}

// Counts the bytes of keys and strings and four for an integer: {"stake":100,"name":"ab"} comes to
// 5 + 4 + 4 + 2 = 15. JSON punctuation is not counted.
std::size_t PropertyBytes(const RoomProperties& properties) {
    std::size_t bytes = 0;
    for (const auto& [key, value] : properties) {
        bytes += key.size();
        if (const auto* text = std::get_if<std::string>(&value)) {
            bytes += text->size();
        } else {
            bytes += sizeof(std::int32_t);
        }
    }
    return bytes;
}

}  // namespace

nlohmann::json PropertiesToJson(const RoomProperties& properties) {
    // Starting from object() makes an empty set come out as {}; a default-constructed value would
    // be null.
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : properties) {
        object[key] = ValueToJson(value);
    }
    return object;
}

nlohmann::json ContentToJson(const EventContent& content) {
    return std::visit(Overloaded{[](std::monostate) { return nlohmann::json(nullptr); },
                                 [](std::int32_t number) { return nlohmann::json(number); },
                                 [](const std::string& text) { return nlohmann::json(text); }},
                      content);
}

bool IsPlainJsonText(std::string_view text) {
    // The cast matters where char is signed: bytes of 0x80 and above would otherwise be negative,
    // count as control characters and send all non-ASCII text down the slow path.
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
}

// Plain text (what clients send) is copied between quotes; anything else is escaped by the JSON library.
void AppendContentJson(std::string& out, const EventContent& content) {
    const auto* text = std::get_if<std::string>(&content);
    if (text != nullptr && IsPlainJsonText(*text)) {
        out += '"';
        out += *text;
        out += '"';
        return;
    }
    // Compact output that leaves non-ASCII text unescaped. The replace handler substitutes bytes
    // that are not valid UTF-8, where the default handler would throw.
    out += ContentToJson(content).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json ListingToJson(const RoomListing& listing) {
    return {{"name", listing.name},
            {"playerCount", listing.playerCount},
            {"maxPlayers", listing.maxPlayers},
            {"isOpen", listing.isOpen},
            {"lobbyProperties", PropertiesToJson(listing.lobbyProperties)}};
}

RoomProperties PropertiesFromJson(const nlohmann::json& value, const RealtimeLimits& limits) {
    if (!value.is_object()) {
        throw ServiceError(ErrorCode::InvalidArguments, "properties must be an object");
    }
    // The count is checked before the loop, so an oversized object is turned away before its
    // values are copied.
    if (value.size() > limits.maxProperties) {
        throw ServiceError(ErrorCode::DataLimitExceeded, "too many properties",
                           {{"maxProperties", limits.maxProperties}});
    }
    RoomProperties properties;
    for (const auto& [key, item] : value.items()) {
        if (key.empty() || key.size() > limits.maxPropertyKeyLength) {
            throw ServiceError(
                ErrorCode::InvalidArguments,
                "property keys are 1 to " + std::to_string(limits.maxPropertyKeyLength) + " characters");
        }
        properties.emplace(key, PropertyValueFromJson(key, item, limits));
    }
    // Single values may all be within bounds and still be too much together: by default four
    // strings of 4096 bytes already fill the 16384 allowed, and their keys push them over.
    CheckPropertyBudget(properties, limits);
    return properties;
}

// The count is checked again here because this function also takes sets that did not come from
// PropertiesFromJson.
void CheckPropertyBudget(const RoomProperties& properties, const RealtimeLimits& limits) {
    if (properties.size() > limits.maxProperties) {
        throw ServiceError(ErrorCode::DataLimitExceeded, "too many properties",
                           {{"maxProperties", limits.maxProperties}});
    }
    if (PropertyBytes(properties) > limits.maxPropertyBytes) {
        throw ServiceError(ErrorCode::DataLimitExceeded, "room properties too large",
                           {{"maxBytes", limits.maxPropertyBytes}});
    }
}

}  // namespace tiravel::server
