/*
 * Counts sign-in attempts per address with a counter built from the optional Redis client, and
 * turns a refused count into a service error.
 */
#include "server/SignInAllowance.h"

#include "server/ServiceError.h"
#include "server/redis/RedisAttemptLimiter.h"

namespace tiravel::server {

SignInAllowance::SignInAllowance(const Clock& clock, const ServerLimits& limits, RedisClient* redis)
    : perAddress(
          MakeAttemptCounter(redis, clock, "sign-ins", limits.signInAttemptsPerAddress, limits.signInWindow)),
      window(limits.signInWindow) {}

void SignInAllowance::Admit(const std::string& address) {
    if (!perAddress->TryCount(address)) {
        // The reported wait is the full window length, not the time left in it.
        throw ServiceError(ErrorCode::TooManySignInAttempts, "too many sign-in attempts from this address",
                           {{"retryAfterSeconds", window.count()}});
    }
}

}  // namespace tiravel::server
