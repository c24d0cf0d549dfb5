#include "server/redis/RedisTokenKey.h"

#include "server/Secrets.h"

namespace tiravel::server {

namespace {
constexpr const char* kKeyName = "tiravel:realtime-token-key";
constexpr std::size_t kKeyBytes = 32;
}  // namespace

std::string SharedRealtimeTokenKey(RedisClient& redis) {
    // Made once: a process that comes second keeps the first one's key.
    redis.Command({"SET", kKeyName, Secrets::RandomBase64Url(kKeyBytes), "NX"});
    const RedisReply key = redis.Command({"GET", kKeyName});
    if (key.IsNil()) {
        throw RedisError(std::string(kKeyName) + " vanished as it was made");
    }
    return key.text;
}

}  // namespace tiravel::server
