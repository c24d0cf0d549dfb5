#include "server/redis/RedisAddress.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace tiravel::server {

namespace {

constexpr std::string_view kScheme = "redis://";

template <class Number>
Number ParseWhole(std::string_view text, Number most, const std::string& url, const char* what) {
    // Parsed wider than the result, so that a value above `most` is seen before the cast: port
    // 65536 is refused, not cut to 0. Signs, spaces, trailing characters and empty text are
    // refused too, so a URL ending in a bare "/" throws.
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > most) {
        throw std::invalid_argument("--redis: " + std::string(what) + " of \"" + url +
                                    "\" is not a number up to " + std::to_string(most));
    }
    return static_cast<Number>(value);
}

}  // namespace

RedisAddress RedisAddress::Parse(const std::string& url) {
    if (!std::string_view(url).starts_with(kScheme)) {
        throw std::invalid_argument("--redis: \"" + url + "\" is not a redis://HOST:PORT URL");
    }
    std::string_view rest = std::string_view(url).substr(kScheme.size());
    RedisAddress address;
    if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
        address.database = ParseWhole(rest.substr(slash + 1), 15u, url, "the database");
        rest = rest.substr(0, slash);
    }
    // The last @ ends the credentials, so a password may hold one: ":p@ss@[::1]:6380" gives an
    // empty user and the password "p@ss", and leaves "[::1]:6380".
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
        const std::string_view credentials = rest.substr(0, at);
        const auto colon = credentials.find(':');
        address.user = std::string(credentials.substr(0, colon));
        address.password = colon == std::string_view::npos ? "" : std::string(credentials.substr(colon + 1));
        rest = rest.substr(at + 1);
    }
    std::string_view host = rest;
    // A colon with a ] after it lies inside an IPv6 address and starts no port, so "[::1]" alone
    // keeps 6379.
    if (const auto colon = rest.rfind(':');
        colon != std::string_view::npos && rest.find(']', colon) == rest.npos) {
        address.port = ParseWhole(rest.substr(colon + 1), std::uint16_t{65535}, url, "the port");
        host = rest.substr(0, colon);
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);  // [::1]
    }
    if (host.empty() || address.port == 0) {
        throw std::invalid_argument("--redis: \"" + url + "\" names no host and port");
    }
    address.host = std::string(host);
    return address;
}

std::string RedisAddress::Redacted() const {
    // The host is stored without its brackets; they are put back here so that its colons cannot be
    // mistaken for the port's.
    const bool v6 = host.find(':') != std::string::npos;
    const std::string credentials = password.empty() ? (user.empty() ? "" : user + "@") : user + ":***@";
    return std::string(kScheme) + credentials + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) +
           "/" + std::to_string(database);
}

}  // namespace tiravel::server
