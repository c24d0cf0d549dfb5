#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "wire/RoomValues.h"

namespace tiravel::server {

using wire::EventContent;
using wire::PropertyValue;
using wire::RoomOptions;
using wire::RoomProperties;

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
