/*
 * Counts tokens as fractions and refills them from the time elapsed at each call, so no timer is
 * needed.
 */
#include "server/RequestRateLimiter.h"

#include <algorithm>

namespace tiravel::server {

RequestRateLimiter::RequestRateLimiter(double perSecond, double burst)
    : perSecond(perSecond), burst(burst), tokens(burst), lastRefill(Clock::now()) {}

bool RequestRateLimiter::TryTake(Clock::time_point now) {
    const std::chrono::duration<double> elapsed = now - lastRefill;
    // A time that is not later adds nothing. At 5 per second, 0.1 seconds add half a token.
    if (elapsed.count() > 0) {
        tokens = std::min(burst, tokens + elapsed.count() * perSecond);
        lastRefill = now;
    }
    if (tokens < 1.0) {
        return false;
    }
    tokens -= 1.0;
    return true;
}

}  // namespace tiravel::server
