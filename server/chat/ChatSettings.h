#pragma once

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
    ChatLimits limits;
};

}  // namespace tiravel::server
