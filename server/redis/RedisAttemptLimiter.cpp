/*
 * Limits events per key in a fixed window, counted in Redis by two short scripts or, when a call
 * there throws RedisError, by an in-process limiter. TryCount checks and counts in one step; Count
 * and IsBlocked do the two halves separately, on the same Redis key. The two tallies stay apart,
 * so events counted during an outage are not carried over to Redis.
 */
#include "server/redis/RedisAttemptLimiter.h"

#include <spdlog/spdlog.h>

namespace tiravel::server {

namespace {

// KEYS[1] the key's window, ARGV[1] the limit, ARGV[2] the window in milliseconds. The first event
// opens the window; one at the limit is not counted.
const RedisScript& TryCountScript() {
    // Check and increment share one script, so two processes cannot both take the last place. With
    // a limit of 3, three calls raise the count to 3 and return 1; the fourth reads 3, returns 0
    // and leaves it there.
    static const RedisScript script("attempts-try", R"(
local count = tonumber(redis.call('GET', KEYS[1]) or '0')
if count >= tonumber(ARGV[1]) then
  return 0
end
if redis.call('INCR', KEYS[1]) == 1 then
  redis.call('PEXPIRE', KEYS[1], ARGV[2])
end
return 1
)");
    return script;
}

// KEYS[1] the key's window, ARGV[1] the window in milliseconds.
const RedisScript& CountScript() {
    // Only the increment that brings the count to 1 sets the expiry, so later events do not
    // prolong the window. The limit plays no part here, and the count may pass it.
    static const RedisScript script("attempts-count", R"(
if redis.call('INCR', KEYS[1]) == 1 then
  redis.call('PEXPIRE', KEYS[1], ARGV[1])
end
return 1
)");
    return script;
}

}  // namespace

RedisAttemptLimiter::RedisAttemptLimiter(RedisClient& redis, const Clock& clock, std::string name,
                                         int maxPerWindow, std::chrono::seconds window)
    : redis(redis),
      name(std::move(name)),
      maxPerWindow(maxPerWindow),
      window(window),
      fallback(clock, maxPerWindow, window) {}

void RedisAttemptLimiter::FallBack(const RedisError& error) {
    // The exchange returns the old value, so of several threads failing at once only one logs.
    if (!fallingBack.exchange(true)) {
        spdlog::warn("counting {} in this process alone: Redis did not answer ({})", name, error.what());
    }
}

void RedisAttemptLimiter::CountingInRedis() {
    if (fallingBack.exchange(false)) {
        spdlog::info("counting {} in Redis again", name);
    }
}

bool RedisAttemptLimiter::TryCount(const std::string& key) {
    try {
        // The window was converted to milliseconds when stored, as PEXPIRE wants it: 60 seconds go
        // out as "60000".
        return redis
                   .Run(TryCountScript(), {KeyOf(key)},
                        {std::to_string(maxPerWindow), std::to_string(window.count())})
                   .integer == 1;
    } catch (const RedisError& error) {
        FallBack(error);
        return fallback.TryCount(key);
    }
}

void RedisAttemptLimiter::Count(const std::string& key) {
    try {
        redis.Run(CountScript(), {KeyOf(key)}, {std::to_string(window.count())});
        CountingInRedis();
    } catch (const RedisError& error) {
        FallBack(error);
        fallback.Count(key);
    }
}

bool RedisAttemptLimiter::IsBlocked(const std::string& key) {
    try {
        const RedisReply count = redis.Command({"GET", KeyOf(key)});
        CountingInRedis();
        // No key means no open window, hence not blocked. With a limit of 3, a stored "3" already
        // blocks.
        return !count.IsNil() && std::stoll(count.text) >= maxPerWindow;
    } catch (const RedisError& error) {
        FallBack(error);
        return fallback.IsBlocked(key);
    }
}

std::unique_ptr<AttemptCounter> MakeAttemptCounter(RedisClient* redis, const Clock& clock, std::string name,
                                                   int maxPerWindow, std::chrono::seconds window) {
    if (redis == nullptr) {
        return std::make_unique<AttemptLimiter>(clock, maxPerWindow, window);
    }
    // The limiter keeps a reference to the client, which must therefore outlive it.
    return std::make_unique<RedisAttemptLimiter>(*redis, clock, std::move(name), maxPerWindow, window);
}

}  // namespace tiravel::server
