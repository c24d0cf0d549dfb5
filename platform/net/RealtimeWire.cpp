/*
 * Translates between the JSON of the realtime service and the structs used by the game. The ToWire
 * functions and OptionsToWire build outgoing JSON; the FromWire functions read incoming JSON,
 * sharing Int32 and PropertiesFromWire for loosely typed values. The functions keep no state, so
 * they can be called in any order. Property and event values of an unsupported type are dropped or
 * emptied without an error, while a field read with at() throws when it is absent.
 */
#include "platform/net/RealtimeWire.h"

#include <limits>

namespace tiravel::net {

using nlohmann::json;

namespace {

// Accepts JSON integers only: 5 passes, but 5.0 is a float and gives nullopt, as does 2147483648,
// one above the largest int32.
std::optional<std::int32_t> Int32(const json& value) {
    if (!value.is_number_integer()) {
        return std::nullopt;
    }
    const auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(number);
}

}  // namespace

json ToWire(const RoomProperties& properties) {
    // Starting from an object makes an empty property set go out as {} instead of null.
    json wire = json::object();
    for (const auto& property : properties) {
        std::visit([&wire, &property](const auto& held) { wire[property.first] = held; }, property.second);
    }
    return wire;
}

json ToWire(const EventContent& content) {
    return std::visit(
        [](const auto& held) -> json {
            // An event without content travels as null, which ContentFromWire turns back into
            // monostate.
            if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::monostate>) {
                return nullptr;
            } else {
                return held;
            }
        },
        content);
}

RoomProperties PropertiesFromWire(const json& properties) {
    RoomProperties read;
    if (!properties.is_object()) {
        return read;
    }
    for (const auto& [key, value] : properties.items()) {
        if (value.is_string()) {
            read.emplace(key, value.get<std::string>());
        } else if (const auto number = Int32(value)) {
            // A value that is neither a string nor an int32, such as true or 1.5, leaves its key
            // out of the result.
            read.emplace(key, *number);
        }
    }
    return read;
}

EventContent ContentFromWire(const json& content) {
    if (content.is_string()) {
        return content.get<std::string>();
    }
    if (const auto number = Int32(content)) {
        return *number;
    }
    return std::monostate{};
}

// Defaults stand in for missing keys only; a key present with an incompatible type makes value()
// throw.
RealtimePlayer PlayerFromWire(const json& player) {
    RealtimePlayer read;
    read.actorNumber = player.value("actorNumber", 0);
    read.name = player.value("name", std::string());
    // Falls back on the name, so the name has to be read first.
    read.userId = player.value("userId", read.name);
    return read;
}

RoomInfo ListingFromWire(const json& listing) {
    RoomInfo read;
    read.name = listing.value("name", std::string());
    read.playerCount = listing.value("playerCount", 0);
    read.maxPlayers = listing.value("maxPlayers", 0);
    read.isOpen = listing.value("isOpen", true);
    read.lobbyProperties = PropertiesFromWire(listing.value("lobbyProperties", json::object()));
    return read;
}

MatchRecord RecordFromWire(const json& record) {
    MatchRecord read;
    read.properties = PropertiesFromWire(record.value("properties", json::object()));
    for (const json& event : record.value("events", json::array())) {
        const auto code = Int32(event.value("code", json()));
        // Checked before the cast below, which would turn 256 into event code 0. An event with a
        // missing or unusable code is skipped and the rest keep their order.
        if (!code || *code < 0 || *code > std::numeric_limits<std::uint8_t>::max()) {
            continue;
        }
        read.events.push_back({event.value("n", 0), static_cast<std::uint8_t>(*code),
                               ContentFromWire(event.value("content", json())), event.value("sender", 0)});
    }
    return read;
}

std::optional<RunningMatch> RunningMatchFromWire(const json& connectReply) {
    const auto match = connectReply.find("match");
    if (match == connectReply.end() || !match->is_object()) {
        return std::nullopt;
    }
    RunningMatch running{match->value("room", std::string()), match->value("matchId", std::string())};
    // Without a match id there is nothing to rejoin by, so the reply counts as having no running
    // match.
    if (running.matchId.empty()) {
        return std::nullopt;
    }
    return running;
}

json OptionsToWire(const RoomOptions& options) {
    return {{"maxPlayers", options.maxPlayers},
            {"isVisible", options.isVisible},
            {"isOpen", options.isOpen},
            {"customProperties", ToWire(options.customProperties)},
            {"lobbyProperties", options.lobbyProperties}};
}

}  // namespace tiravel::net

namespace tiravel::net {

// Missing required fields throw, so the caller never gets a half-filled result.
MatchResultNews MatchResultFromWire(const json& data) {
    MatchResultNews result;
    result.matchId = data.at("matchId").get<std::string>();
    result.places = data.at("places").get<std::vector<std::string>>();
    result.stalemate = data.value("stalemate", false);
    result.seed = data.at("seed").get<std::string>();
    for (const json& nonce : data.at("nonces")) {
        result.nonces.push_back({nonce.at("seat").get<int>(), nonce.at("nonce").get<std::string>()});
    }
    // Without the list every roll is read from the seed: the stricter check.
    result.superDice = data.value("superDice", std::vector<std::uint32_t>{});
    return result;
}

MatchSettledNews MatchSettledFromWire(const json& data) {
    MatchSettledNews settled;
    settled.matchId = data.at("matchId").get<std::string>();
    settled.state = data.at("state").get<std::string>();
    // Held in a named variable because items() only refers to the JSON it walks, which must
    // outlive the loop.
    const json values = data.value("values", json::object());
    for (const auto& [key, value] : values.items()) {
        // Strings are taken as they are, since dump() would add quotes; other values become their
        // JSON text, so 12 is stored as "12".
        settled.values[key] = value.is_string() ? value.get<std::string>() : value.dump();
    }
    return settled;
}

EventRefusal RefusalFromWire(const json& data) {
    return {data.at("code").get<int>(), data.at("error").get<std::string>(), data.value("detail", "")};
}

}  // namespace tiravel::net
