#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tiravel::net {

// Which picture addresses a client fetches: only the picture path of the servers it trusts (the one it
// is signed in to, and that server's social stand-in when it is reached under another public address).
// "PlayerAvatarUrl" is written by each player, so anything else could make every opponent's game fetch
// an address of one player's choosing.
class PictureAddressPolicy {
  public:
    static constexpr std::string_view kPicturePath = "/social/picture/";

    // `origins`: "http://host:port" or "https://host:port", as ServerAddress::HttpBase() writes them.
    explicit PictureAddressPolicy(std::vector<std::string> origins);

    bool Allows(std::string_view address) const;

  private:
    std::vector<std::string> origins_;
};

}  // namespace tiravel::net
