#pragma once

#include <functional>
#include <string_view>

#include "server/TokenService.h"

namespace tiravel::server {

// Checks a client's custom authentication: true when `token` was issued to `userId` for `appId`. The
// realtime and chat services both accept the realtime tokens of the backend's token service.
using TokenCheck =
    std::function<bool(std::string_view token, std::string_view userId, std::string_view appId)>;

// The check against the realtime tokens `tokens` issues; `tokens` must outlive the check.
inline TokenCheck RealtimeTokenCheck(TokenService& tokens) {
    return [&tokens](std::string_view token, std::string_view userId, std::string_view appId) {
        return tokens.VerifyRealtimeToken(token, userId, appId);
    };
}

}  // namespace tiravel::server
