/*
 * Turns the text of a server address into its parts and back. ParseServerAddress peels the text
 * from both ends (scheme, one trailing slash, then host and port) and returns at the first broken
 * rule with a message that says which. The host is stored without brackets, so whatever prints it
 * adds them again through Bracketed. IsLoopbackHost is asked last, as it decides whether a plain
 * address is accepted.
 */
#include "platform/net/ServerAddress.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>

#include "platform/TextFields.h"

namespace tiravel::net {

namespace {

constexpr std::string_view kPlain = "ws://";
constexpr std::string_view kSecure = "wss://";

bool IsHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

ParsedServerAddress Refuse(std::string message) {
    return {std::nullopt, std::move(message)};
}

std::string Bracketed(const std::string& host) {
    return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

}  // namespace

std::string ServerAddress::ToString() const {
    return std::string(secure ? kSecure : kPlain) + Bracketed(host) + ":" + std::to_string(port);
}

std::string ServerAddress::HttpBase() const {
    return std::string(secure ? "https://" : "http://") + Bracketed(host) + ":" + std::to_string(port);
}

bool IsLoopbackHost(std::string_view host) {
    if (host == "localhost") {
        return true;
    }
    boost::system::error_code error;
    const auto address = boost::asio::ip::make_address(std::string(host), error);
    return !error && address.is_loopback();
}

ParsedServerAddress ParseServerAddress(std::string_view text) {
    // Kept whole for the messages, because `text` shrinks below.
    const std::string given(text);
    ServerAddress address;
    if (text.starts_with(kSecure)) {
        address.secure = true;
        text.remove_prefix(kSecure.size());
    } else if (text.starts_with(kPlain)) {
        text.remove_prefix(kPlain.size());
    } else {
        return Refuse("the server address \"" + given +
                      "\" must start with wss:// (or ws:// for this machine)");
    }
    if (!text.empty() && text.back() == '/') {
        text.remove_suffix(1);
    }
    std::string_view hostPart;
    std::string_view portPart;
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        // In "[::1]" the bracket is at 4 and the size is 5, so the size test stops the read of
        // text[5].
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            return Refuse("the server address \"" + given + "\" needs a port: [HOST]:PORT");
        }
        hostPart = text.substr(1, close - 1);
        portPart = text.substr(close + 2);
        boost::system::error_code error;
        boost::asio::ip::make_address_v6(std::string(hostPart), error);
        if (error) {
            return Refuse("the server address \"" + given + "\" has no valid IPv6 host");
        }
    } else {
        // The last colon splits, so an unbracketed "::1:80" gives the host "::1", which
        // IsHostCharacter then refuses for its colons.
        const auto colon = text.rfind(':');
        if (colon == std::string_view::npos) {
            return Refuse("the server address \"" + given + "\" needs a port: HOST:PORT");
        }
        hostPart = text.substr(0, colon);
        portPart = text.substr(colon + 1);
        if (hostPart.empty() || !std::all_of(hostPart.begin(), hostPart.end(), IsHostCharacter)) {
            return Refuse("the server address \"" + given + "\" has no valid host name");
        }
    }
    // Text that ParseNumber gives no value for becomes 0 and is refused like a given 0. The range
    // is checked while the value is still unsigned, since the cast would turn 65536 into 0.
    const unsigned port = ParseNumber<unsigned>(portPart).value_or(0);
    if (port == 0 || port > 65535) {
        return Refuse("the server address \"" + given + "\" has no valid port (1 to 65535)");
    }
    address.host = std::string(hostPart);
    address.port = static_cast<std::uint16_t>(port);
    if (!address.secure && !IsLoopbackHost(address.host)) {
        return Refuse("ws:// is only for a server on this machine; \"" + address.host +
                      "\" is another host, so use wss://" + Bracketed(address.host) + ":" +
                      std::to_string(port) + " (passwords and tokens never cross a network unencrypted)");
    }
    return {address, ""};
}

}  // namespace tiravel::net
