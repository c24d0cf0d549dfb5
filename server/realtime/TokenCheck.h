#pragma once

#include <functional>
#include <string_view>

namespace tiravel::server {

// Checks a client's custom authentication: true when `token` was issued to `userId` for `appId`. The
// realtime and chat services both accept the realtime tokens of the backend's token service.
using TokenCheck =
    std::function<bool(std::string_view token, std::string_view userId, std::string_view appId)>;

}  // namespace tiravel::server
