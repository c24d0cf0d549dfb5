#pragma once

#include <functional>
#include <string>

namespace tiravel {

// The advert platform. Showing an advert ends in exactly one callback, on the main thread: closed by the
// player, or an error text (nothing loaded, no network).
class IAdvertService {
  public:
    virtual ~IAdvertService() = default;
    virtual void ShowInterstitial(std::function<void()> onClosed,
                                  std::function<void(const std::string&)> onError) = 0;
};

}  // namespace tiravel
