#pragma once

#include <chrono>
#include <filesystem>

#include "platform/net/ServerAddress.h"

namespace tiravel::net {

// How a client reaches tiravel-server.
struct ClientSettings {
    ServerAddress server;
    // How long a request may wait for its answer, connecting included; then it fails as RequestTimedOut.
    std::chrono::milliseconds requestDeadline{10'000};
    // A certificate (PEM) to trust instead of the system's certificate authorities, for a server with a
    // certificate of its own making. Empty: the system's store. The host name is checked either way.
    std::filesystem::path trustedCertificate;
};

}  // namespace tiravel::net
