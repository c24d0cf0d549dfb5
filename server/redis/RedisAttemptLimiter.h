#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "server/AttemptLimiter.h"
#include "server/Clock.h"
#include "server/redis/RedisClient.h"

namespace tiravel::server {

// Counts events per key in fixed windows in Redis, so that every process of the service draws on one
// allowance: a player who spreads his guesses over the processes gets no more of them. A window is a
// key that expires (Redis's clock). While Redis does not answer, the process counts on its own, so that
// the limit still holds per process and sign-ins go on.
class RedisAttemptLimiter final : public AttemptCounter {
  public:
    // `name` tells this count's keys from the others' ("sign-ins", "failed-passwords").
    RedisAttemptLimiter(RedisClient& redis, const Clock& clock, std::string name, int maxPerWindow,
                        std::chrono::seconds window);

    bool TryCount(const std::string& key) override;
    void Count(const std::string& key) override;
    bool IsBlocked(const std::string& key) override;

  private:
    std::string KeyOf(const std::string& key) const { return "tiravel:attempts:" + name + ":" + key; }
    // Logs the first failure of a run and the first success after it, not every call in between.
    void FallBack(const RedisError& error);
    void CountingInRedis();

    RedisClient& redis;
    const std::string name;
    const int maxPerWindow;
    const std::chrono::milliseconds window;
    AttemptLimiter fallback;
    std::atomic<bool> fallingBack{false};
};

// The count for one process alone without Redis, in Redis with it.
std::unique_ptr<AttemptCounter> MakeAttemptCounter(RedisClient* redis, const Clock& clock, std::string name,
                                                   int maxPerWindow, std::chrono::seconds window);

}  // namespace tiravel::server
