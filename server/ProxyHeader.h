#pragma once

#include <boost/asio/ip/address.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace tiravel::server {

// The header a TCP load balancer puts before a connection it forwards (PROXY protocol version 2, as
// haproxy's send-proxy-v2 writes it): the client's address, which the server would otherwise never see.
namespace ProxyHeader {

// Every header begins with these 16 bytes: signature, version and command, family, length.
constexpr std::size_t kFixedBytes = 16;
// What may follow them at most. The address block of TCP over IPv6 takes 36; the rest is room for the
// balancer's TLVs. A longer header is refused rather than read.
constexpr std::size_t kMostTrailingBytes = 512;

// The client's address, or none for the balancer's own connection (a health check: LOCAL command).
struct Parsed {
    std::optional<boost::asio::ip::address> client;
    std::size_t bytes = 0;  // the whole header's length
};
// Not enough bytes yet: the whole header is this long.
struct NeedsBytes {
    std::size_t total = 0;
};
// Not a header this server accepts; `reason` is for the log.
struct Refused {
    std::string reason;
};
using Result = std::variant<Parsed, NeedsBytes, Refused>;

// Reads the header at the start of `bytes`. Strict: the signature, version 2, the PROXY or LOCAL
// command, TCP over IPv4 or IPv6 for PROXY, a length that holds the addresses and well-formed TLVs, at
// most kMostTrailingBytes.
Result Parse(std::span<const std::uint8_t> bytes);

}  // namespace ProxyHeader

}  // namespace tiravel::server
