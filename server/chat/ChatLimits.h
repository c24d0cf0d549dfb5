#pragma once

#include <cstddef>

namespace tiravel::server {

// Bounds of the chat and presence service; docs/protocol.md lists them.
struct ChatLimits {
    std::size_t maxUserIdLength = 128;
    std::size_t maxMessageLength = 2000;  // characters of a private message (UTF-8 bytes)
    std::size_t maxFriends = 500;         // users one connection follows at once
    std::size_t maxChannels = 16;         // public channels one connection is subscribed to
    std::size_t maxChannelNameLength = 64;
    std::size_t maxIdsPerRequest = 500;  // user ids or channels in one request
};

}  // namespace tiravel::server
