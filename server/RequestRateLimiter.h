#pragma once

#include <chrono>

namespace tiravel::server {

// A token bucket: `burst` requests at once, refilled at `perSecond`. One per connection, used on the
// connection's event loop only.
class RequestRateLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    RequestRateLimiter(double perSecond, double burst);

    // Takes one token; false when the bucket is empty.
    bool TryTake(Clock::time_point now = Clock::now());

  private:
    double perSecond;
    double burst;
    double tokens;
    Clock::time_point lastRefill;
};

}  // namespace tiravel::server
