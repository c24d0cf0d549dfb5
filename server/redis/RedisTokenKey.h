#pragma once

#include <string>

#include "server/redis/RedisClient.h"

namespace tiravel::server {

// The key that signs the realtime tokens of every process of the service: the first process to start
// makes it and keeps it in Redis, the others read it from there. Throws RedisError when Redis does not
// answer, so that a process that cannot share the key does not start.
std::string SharedRealtimeTokenKey(RedisClient& redis);

}  // namespace tiravel::server
