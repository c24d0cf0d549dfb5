#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tiravel::server {

// How a process of the service vouches for a member whose room traffic it relays to the room's host:
// the host admits the relaying connection as that member on a ticket "peer.EXPIRY.MAC" instead of a
// realtime token. The MAC is a BLAKE2b digest of the key shared by every process (in Redis), the member
// and the expiry; a ticket holds for a few seconds, enough to connect.
class PeerTickets {
  public:
    using Clock = std::chrono::system_clock;
    static constexpr std::chrono::seconds kLifetime{10};

    explicit PeerTickets(std::string key);

    std::string Issue(std::string_view userId, Clock::time_point now = Clock::now()) const;
    // Whether `token` is a ticket for `userId` that has not expired.
    bool Valid(std::string_view token, std::string_view userId, Clock::time_point now = Clock::now()) const;

  private:
    std::string Mac(std::string_view userId, std::string_view expiry) const;

    std::string key;
};

}  // namespace tiravel::server
