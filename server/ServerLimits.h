#pragma once

#include <chrono>
#include <cstddef>

namespace tiravel::server {

// Every bound the server enforces on what clients send. The defaults are what a production server
// runs with; tests and the load program shrink or widen them. docs/server.md lists them all.
struct ServerLimits {
    // Largest WebSocket message a client may send; a bigger one closes the connection.
    std::size_t maxMessageBytes = 64 * 1024;
    // Largest plain HTTP request (headers and body together).
    std::size_t maxHttpRequestBytes = 16 * 1024;
    // Requests per connection: a bucket of `requestBurst` refilled at `requestsPerSecond`. Opening the
    // friends screen reads two records per friend at once, so the burst covers a full friends list.
    double requestsPerSecond = 50.0;
    double requestBurst = 500.0;
    // Replies and pushes queued for a client that does not read, in messages and in bytes; past either
    // the client gets the close frame "1008 send queue full" and the connection ends.
    std::size_t maxQueuedOutgoingMessages = 1024;
    std::size_t maxQueuedOutgoingBytes = 256 * 1024;

    // Sign-in, registration and recovery requests per peer address per window.
    int signInAttemptsPerAddress = 60;
    // Failed password checks per account per window; then the account refuses sign-ins until the window ends.
    int failedPasswordsPerAccount = 10;
    std::chrono::seconds signInWindow{15 * 60};

    std::size_t maxKeysPerWrite = 20;
    std::size_t maxKeysPerPlayer = 200;
    std::size_t maxKeyLength = 64;
    std::size_t maxValueLength = 8 * 1024;
    std::size_t maxFriendsPerPlayer = 200;
    std::size_t maxDisplayNameLength = 64;
    std::size_t maxSocialRecipients = 50;

    std::chrono::seconds realtimeTokenLifetime{24 * 60 * 60};
    std::chrono::seconds recoveryLinkLifetime{60 * 60};
    std::chrono::seconds socialTokenLifetime{30 * 24 * 60 * 60};
    // A WebSocket peer that answers no ping for this long is dropped.
    std::chrono::seconds idleTimeout{120};
};

}  // namespace tiravel::server
