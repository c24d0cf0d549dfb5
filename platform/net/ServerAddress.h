#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tiravel::net {

// Where tiravel-server listens, as the player gives it: "ws://HOST:PORT" or "wss://HOST:PORT". Plain
// ws:// carries passwords and tokens in the clear, so it is taken only for this machine's own loopback.
struct ServerAddress {
    bool secure = false;
    std::string host;  // without brackets for an IPv6 address
    std::uint16_t port = 0;

    // "wss://host:port", as it was understood.
    std::string ToString() const;
    // The address of the server's HTTP pages: http(s)://host:port, no trailing slash.
    std::string HttpBase() const;
};

// The result of reading an address: the address, or a message that says what is wrong with it.
struct ParsedServerAddress {
    std::optional<ServerAddress> address;
    std::string error;
};

ParsedServerAddress ParseServerAddress(std::string_view text);

// "localhost", 127.0.0.0/8 and ::1: the names that never leave this machine.
bool IsLoopbackHost(std::string_view host);

}  // namespace tiravel::net
