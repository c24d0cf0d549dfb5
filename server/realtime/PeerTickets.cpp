/*
 * Issues and checks tickets without storing them: Valid recomputes the MAC from the user id it is
 * given and the expiry text inside the ticket, so issuer and checker need only share the key.
 */
#include "server/realtime/PeerTickets.h"

#include <charconv>

#include "server/Secrets.h"

namespace tiravel::server {

namespace {

constexpr std::string_view kPrefix = "peer.";

long long SecondsOf(PeerTickets::Clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

}  // namespace

PeerTickets::PeerTickets(std::string key) : key(std::move(key)) {}

std::string PeerTickets::Issue(std::string_view userId, Clock::time_point now) const {
    // The expiry is cut to whole seconds: issued at 1000.9, a ticket says 1010, and Valid accepts
    // it until the clock reaches 1011.
    const std::string expiry = std::to_string(SecondsOf(now + kLifetime));
    return std::string(kPrefix) + expiry + "." + Mac(userId, expiry);
}

bool PeerTickets::Valid(std::string_view token, std::string_view userId, Clock::time_point now) const {
    if (!token.starts_with(kPrefix)) {
        return false;
    }
    token.remove_prefix(kPrefix.size());
    const auto dot = token.find('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string_view expiry = token.substr(0, dot);
    long long expires = 0;
    const auto [end, error] = std::from_chars(expiry.data(), expiry.data() + expiry.size(), expires);
    // from_chars stops at the x of "12x" without an error, so the end pointer must also show that
    // the whole text was read.
    if (error != std::errc() || end != expiry.data() + expiry.size() || expires < SecondsOf(now)) {
        return false;
    }
    // The expiry is hashed as the text received, so changing a digit of it, or asking for another
    // user id, gives a different MAC.
    return Secrets::ConstantTimeEquals(token.substr(dot + 1), Mac(userId, expiry));
}

// BLAKE2b has no length extension, so the key in front of the message makes it a MAC.
std::string PeerTickets::Mac(std::string_view userId, std::string_view expiry) const {
    return Secrets::DigestHex(key + "\n" + std::string(userId) + "\n" + std::string(expiry));
}

}  // namespace tiravel::server
