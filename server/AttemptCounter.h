#pragma once

#include <string>

namespace tiravel::server {

// Counts events per key in fixed windows against a limit (sign-in attempts per address, failed
// passwords per account): in this process's memory (AttemptLimiter), or in Redis for all the processes
// of a service together (RedisAttemptLimiter). Thread-safe.
class AttemptCounter {
  public:
    virtual ~AttemptCounter() = default;

    // Counts one event for `key`; false, and nothing counted, when the key is at its limit.
    virtual bool TryCount(const std::string& key) = 0;
    // Counts one event even past the limit.
    virtual void Count(const std::string& key) = 0;
    virtual bool IsBlocked(const std::string& key) = 0;
};

}  // namespace tiravel::server
