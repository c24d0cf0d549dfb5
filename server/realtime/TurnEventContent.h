#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "server/realtime/RealtimeTypes.h"

namespace tiravel::server {

// The integers of a turn event's content, "a;b;c", when it holds exactly `count` of them; nothing when it
// holds anything else.
std::optional<std::vector<int>> TurnEventFields(const EventContent& content, std::size_t count);

// The bytes of a nonce event's content: lowercase hexadecimal only, so that one nonce has one spelling.
std::optional<std::vector<std::uint8_t>> NonceBytes(const EventContent& content);

}  // namespace tiravel::server
