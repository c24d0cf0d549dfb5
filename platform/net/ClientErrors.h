#pragma once

#include <string>

#include "platform/services/ServiceErrors.h"

namespace tiravel::net {

// The errors a client reports itself, beside those the server sends (docs/protocol.md). Their codes are
// outside every range the server uses.
struct ClientError {
    const char* name;
    int code;
};

namespace ClientErrors {
// The server could not be reached: no answer to the connection, refused, TLS or WebSocket handshake failed.
inline constexpr ClientError ConnectionFailed{"ConnectionFailed", 1901};
// The connection ended while the request waited for its answer.
inline constexpr ClientError ConnectionLost{"ConnectionLost", 1902};
// No answer came within the request's deadline.
inline constexpr ClientError RequestTimedOut{"RequestTimedOut", 1903};
// The answer could not be read as the protocol says.
inline constexpr ClientError MalformedReply{"MalformedReply", 1904};
// The server answers but does not serve the endpoint: it was started without that service.
inline constexpr ClientError ServiceNotOffered{kServiceNotOffered, 1905};
}  // namespace ClientErrors

}  // namespace tiravel::net
