#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace tiravel::server {

// A custom room property value: a string or a 32-bit integer.
using PropertyValue = std::variant<std::string, std::int32_t>;
using RoomProperties = std::map<std::string, PropertyValue>;

// The content of a room event: nothing, a 32-bit integer or a string.
using EventContent = std::variant<std::monostate, std::int32_t, std::string>;

struct RoomOptions {
    int maxPlayers = 4;
    bool isVisible = true;
    bool isOpen = true;
    RoomProperties customProperties;
    std::vector<std::string> lobbyProperties;  // keys of customProperties shown in the lobby
};

// A room as the lobby lists it.
struct RoomListing {
    std::string name;
    int playerCount = 0;
    int maxPlayers = 0;
    bool isOpen = true;
    bool isVisible = true;
    RoomProperties customProperties;  // all of them: random joins filter on every custom property
    RoomProperties lobbyProperties;   // the listed ones only

    bool operator==(const RoomListing&) const = default;
};

// Whether a random join with these expected properties may enter the room: open, visible, not full, and
// every expected property there with an equal value (a string never equals an integer).
inline bool RandomJoinMayEnter(const RoomListing& room, const RoomProperties& expected) {
    if (!room.isOpen || !room.isVisible || room.playerCount >= room.maxPlayers) {
        return false;
    }
    return std::all_of(expected.begin(), expected.end(), [&](const auto& wanted) {
        const auto found = room.customProperties.find(wanted.first);
        return found != room.customProperties.end() && found->second == wanted.second;
    });
}

}  // namespace tiravel::server
