/*
 * Grants, renews and gives up named leases in Redis. A lease is two keys: one stores the holder
 * and expires, the other counts the takes and does not. The calls that change a lease run a Lua
 * script that compares the stored holder and acts in the same step, so no other client gets in
 * between. A caller takes a lease, renews it before its limit runs out and releases it when done.
 */
#include "server/redis/RedisLease.h"

namespace tiravel::server {

namespace {

// KEYS: the lease, the epoch. ARGV: the holder, the time limit in ms.
const RedisScript& TakeScript() {
    // Example: A takes a new lease and gets epoch 1; asking again answers 1 with a fresh limit.
    // After A's lease expires, B's take counts up to 2. The `false` for a lease someone else holds
    // arrives in C++ as a nil reply.
    static const RedisScript script("lease_take", R"(
local holder = redis.call('GET', KEYS[1])
if holder == ARGV[1] then
  redis.call('PEXPIRE', KEYS[1], ARGV[2])
  return tonumber(redis.call('GET', KEYS[2]) or '0')
end
if holder then
  return false
end
redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2])
return redis.call('INCR', KEYS[2])
)");
    return script;
}

// KEYS: the leases. ARGV: the holder, the time limit in ms. Answers 1 or 0 per lease.
const RedisScript& RenewScript() {
    static const RedisScript script("lease_renew", R"(
local held = {}
for i, lease in ipairs(KEYS) do
  held[i] = 0
  if redis.call('GET', lease) == ARGV[1] then
    held[i] = redis.call('PEXPIRE', lease, ARGV[2])
  end
end
return held
)");
    return script;
}

// KEYS: the lease. ARGV: the holder.
const RedisScript& ReleaseScript() {
    // With GET and DEL sent separately, the lease could expire and pass to another holder between
    // them, and DEL would then drop the new holder's lease.
    static const RedisScript script("lease_release", R"(
if redis.call('GET', KEYS[1]) == ARGV[1] then
  return redis.call('DEL', KEYS[1])
end
return 0
)");
    return script;
}

}  // namespace

RedisLeases::RedisLeases(RedisClient& redis) : redis(redis) {}

std::optional<std::uint64_t> RedisLeases::Take(const std::string& name, const std::string& holder,
                                               std::chrono::milliseconds limit) {
    // `limit` must be above zero, since Redis refuses a SET whose PX is 0.
    const RedisReply reply =
        redis.Run(TakeScript(), {LeaseKey(name), EpochKey(name)}, {holder, std::to_string(limit.count())});
    if (reply.IsNil()) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(reply.integer);
}

bool RedisLeases::Renew(const std::string& name, const std::string& holder, std::chrono::milliseconds limit) {
    return RenewAll({name}, holder, limit).front();
}

std::vector<bool> RedisLeases::RenewAll(const std::vector<std::string>& names, const std::string& holder,
                                        std::chrono::milliseconds limit) {
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const std::string& name : names) {
        keys.push_back(LeaseKey(name));
    }
    const RedisReply reply = redis.Run(RenewScript(), keys, {holder, std::to_string(limit.count())});
    // The answers carry no names and are matched to `names` by position alone, so a list of
    // another length cannot be used. The check also lets Renew take front() of its one answer.
    if (reply.list.size() != names.size()) {
        throw RedisError("redis: unexpected answer to " + RenewScript().Name());
    }
    std::vector<bool> held;
    held.reserve(names.size());
    for (const RedisReply& one : reply.list) {
        held.push_back(one.integer == 1);
    }
    return held;
}

void RedisLeases::Release(const std::string& name, const std::string& holder) {
    redis.Run(ReleaseScript(), {LeaseKey(name)}, {holder});
}

std::optional<std::string> RedisLeases::Holder(const std::string& name) {
    RedisReply reply = redis.Command({"GET", LeaseKey(name)});
    return reply.IsNil() ? std::nullopt : std::optional<std::string>(std::move(reply.text));
}

std::uint64_t RedisLeases::Epoch(const std::string& name) {
    const RedisReply reply = redis.Command({"GET", EpochKey(name)});
    return reply.IsNil() ? 0 : std::stoull(reply.text);
}

std::string RedisLeases::LeaseKey(const std::string& name) {
    return "tiravel:lease:" + name;
}

std::string RedisLeases::EpochKey(const std::string& name) {
    return "tiravel:epoch:" + name;
}

}  // namespace tiravel::server
