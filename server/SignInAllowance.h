#pragma once

#include <chrono>
#include <string>

#include "server/AttemptLimiter.h"
#include "server/ServerLimits.h"

namespace tiravel::server {

// The sign-in requests one peer address may make per window: the backend's sign-ins and the social
// stand-in's logins draw on the same allowance, so that neither doubles the guesses of the other.
// Thread-safe.
class SignInAllowance {
  public:
    SignInAllowance(const Clock& clock, const ServerLimits& limits);

    // Counts one sign-in request from `address`; throws TooManySignInAttempts once its allowance is spent.
    void Admit(const std::string& address);

  private:
    AttemptLimiter perAddress;
    const std::chrono::seconds window;
};

}  // namespace tiravel::server
