#pragma once

#include <functional>
#include <string>

#include "platform/Sprite.h"

namespace tiravel {

// Pictures by address (profile pictures of players and of social friends). Ends in exactly one callback on
// the main thread: the picture, or the placeholder picture when it could not be had (unreachable, too
// large, not a picture, or an address the game does not fetch from).
class IPictureDownloader {
  public:
    virtual ~IPictureDownloader() = default;
    virtual void Download(const std::string& address, std::function<void(const Sprite&)> onLoaded) = 0;
};

}  // namespace tiravel
