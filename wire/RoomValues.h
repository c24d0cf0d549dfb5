#pragma once

// The values a realtime room carries, as the server keeps them and the game's clients send them: the
// content of an event, the custom properties and the options of a new room.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace tiravel::wire {

// The content of a room event: nothing, a 32-bit integer or a string.
using EventContent = std::variant<std::monostate, std::int32_t, std::string>;

// A custom room property value: a string or a 32-bit integer.
using PropertyValue = std::variant<std::string, std::int32_t>;
using RoomProperties = std::map<std::string, PropertyValue>;

struct RoomOptions {
    int maxPlayers = 4;
    bool isVisible = true;
    bool isOpen = true;
    RoomProperties customProperties;
    std::vector<std::string> lobbyProperties;  // keys of customProperties listed in the lobby
};

}  // namespace tiravel::wire
