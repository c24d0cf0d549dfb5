#pragma once

#include <cstdint>
#include <string>

namespace tiravel::server {

// Where a Redis server listens, from a URL "redis://[[USER]:PASSWORD@]HOST[:PORT][/DB]" (port 6379 and
// database 0 when left out). Parse throws std::invalid_argument with a message for the operator.
struct RedisAddress {
    std::string host;
    std::uint16_t port = 6379;
    std::string user;
    std::string password;
    unsigned database = 0;

    static RedisAddress Parse(const std::string& url);
    // The URL without its password, for log lines.
    std::string Redacted() const;
};

}  // namespace tiravel::server
