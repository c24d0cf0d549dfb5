#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "server/AttemptCounter.h"
#include "server/Clock.h"
#include "server/ServerLimits.h"
#include "server/redis/RedisClient.h"

namespace tiravel::server {

// The sign-in requests one peer address may make per window: the backend's sign-ins and the social
// stand-in's logins draw on the same allowance, so that neither doubles the guesses of the other.
// With Redis, every process of the service draws on it too. Thread-safe.
class SignInAllowance {
  public:
    // `redis` may be null: the allowance of this process alone.
    SignInAllowance(const Clock& clock, const ServerLimits& limits, RedisClient* redis);

    // Counts one sign-in request from `address`; throws TooManySignInAttempts once its allowance is spent.
    void Admit(const std::string& address);

  private:
    std::unique_ptr<AttemptCounter> perAddress;
    const std::chrono::seconds window;
};

}  // namespace tiravel::server
