#pragma once

#include <chrono>
#include <cstddef>
#include <set>
#include <string>

#include "server/chat/ChatLimits.h"

namespace tiravel::server {

// How this server's chat and presence service is set up.
struct ChatSettings {
    std::string appId;          // the chat application id clients must connect with
    std::string realtimeAppId;  // the application id the accepted tokens were issued for
    std::set<std::string, std::less<>> appVersions{"1.4"};
    std::size_t shards = 16;
    // A peer that answers no heartbeat for this long is dropped, and its followers see it offline.
    std::chrono::seconds idleTimeout{30};
    ChatLimits limits;
};

}  // namespace tiravel::server
