#include "server/realtime/RedisRoomDirectory.h"

#include "server/redis/RedisLease.h"

namespace tiravel::server {

// The scripts reach keys they read from the room's hash (its waiting list, lease and match), which
// a single Redis allows; a sharded Redis Cluster would need every key of a room under one hash tag.
namespace {

const std::string kAgeKey = "tiravel:tables:age";

std::string RoomKey(const std::string& version, const std::string& name) {
    return "tiravel:room:" + version + ":" + name;
}

std::string TablesKey(const std::string& version, const std::string& filter) {
    return "tiravel:tables:" + version + ":" + filter;
}

std::string MatchKey(const std::string& matchId) {
    return "tiravel:match-room:" + matchId;
}

// Shared by the scripts that make a room: its hash, its match, its lease and a raised epoch.
const std::string kOpenRoom = R"(
local function open(room, name, host, match, matchKey, lease, epoch, leaseMs)
  redis.call('DEL', room)
  redis.call('HSET', room, 'name', name, 'host', host, 'lease', lease)
  if match ~= '' then
    redis.call('HSET', room, 'match', match)
    redis.call('SET', matchKey, room)
  end
  redis.call('SET', lease, host, 'PX', leaseMs)
  redis.call('INCR', epoch)
end
local function alive(room)
  local lease = redis.call('HGET', room, 'lease')
  return lease and redis.call('EXISTS', lease) == 1
end
)";

// KEYS: the waiting tables of the filter, the age counter, the new room, its match, lease and epoch.
// ARGV: the room key prefix, the new name, host, seats, match id, lease ms.
const RedisScript& TakeSeatScript() {
    static const RedisScript script("table_take_seat", kOpenRoom + R"(
local waiting, ages = KEYS[1], KEYS[2]
local prefix, name, host, seats, match, leaseMs = ARGV[1], ARGV[2], ARGV[3], tonumber(ARGV[4]), ARGV[5], ARGV[6]
while true do
  local oldest = redis.call('ZRANGE', waiting, 0, 0)[1]
  if not oldest then break end
  local room = prefix .. oldest
  if alive(room) then
    if redis.call('HINCRBY', room, 'free', -1) <= 0 then
      redis.call('ZREM', waiting, oldest)
    end
    return {oldest, redis.call('HGET', room, 'host'), 0}
  end
  redis.call('ZREM', waiting, oldest)  -- its host stopped holding it
end
if seats == 0 then
  return {'', '', 0}
end
if alive(KEYS[3]) then
  return redis.error_reply('RoomNameTaken')
end
open(KEYS[3], name, host, match, KEYS[4], KEYS[5], KEYS[6], leaseMs)
local age = redis.call('INCR', ages)
redis.call('HSET', KEYS[3], 'tables', waiting, 'age', age, 'free', seats - 1)
if seats > 1 then
  redis.call('ZADD', waiting, age, name)
end
return {name, host, 1}
)");
    return script;
}

// KEYS: the room. A seat goes back only to a table that still waits.
const RedisScript& ReturnSeatScript() {
    static const RedisScript script("table_return_seat", R"(
local room = KEYS[1]
local waiting, closed = unpack(redis.call('HMGET', room, 'tables', 'closed'))
if not waiting or closed then
  return 0
end
redis.call('HINCRBY', room, 'free', 1)
return redis.call('ZADD', waiting, redis.call('HGET', room, 'age'), redis.call('HGET', room, 'name'))
)");
    return script;
}

// KEYS: the room.
const RedisScript& CloseTableScript() {
    static const RedisScript script("table_close", R"(
local room = KEYS[1]
local waiting = redis.call('HGET', room, 'tables')
if not waiting then
  return 0
end
redis.call('HSET', room, 'closed', 1)
return redis.call('ZREM', waiting, redis.call('HGET', room, 'name'))
)");
    return script;
}

// KEYS: the room, its match, lease and epoch. ARGV: name, host, match id, lease ms. Its own host
// claiming a name again (to add the match) keeps its lease and epoch.
const RedisScript& ClaimNameScript() {
    static const RedisScript script("room_claim_name", kOpenRoom + R"(
if alive(KEYS[1]) then
  if redis.call('HGET', KEYS[1], 'host') ~= ARGV[2] then
    return 0
  end
  if ARGV[3] ~= '' then
    redis.call('HSET', KEYS[1], 'match', ARGV[3])
    redis.call('SET', KEYS[2], KEYS[1])
  end
  return 1
end
open(KEYS[1], ARGV[1], ARGV[2], ARGV[3], KEYS[2], KEYS[3], KEYS[4], ARGV[4])
return 1
)");
    return script;
}

// KEYS: the room, or the match key that names it (ARGV[1] = "match").
const RedisScript& HostOfScript() {
    static const RedisScript script("room_host_of", kOpenRoom + R"(
local room = KEYS[1]
if ARGV[1] == 'match' then
  room = redis.call('GET', room)
  if not room then return false end
end
if not alive(room) then
  return false
end
return redis.call('HGET', room, 'host')
)");
    return script;
}

// KEYS: the room. ARGV: the match key prefix, the host that forgets it.
const RedisScript& ForgetScript() {
    static const RedisScript script("room_forget", R"(
local room = KEYS[1]
local waiting, name, match, host = unpack(redis.call('HMGET', room, 'tables', 'name', 'match', 'host'))
if host ~= ARGV[2] then
  return 0
end
if waiting then
  redis.call('ZREM', waiting, name)
end
if match and redis.call('GET', ARGV[1] .. match) == room then
  redis.call('DEL', ARGV[1] .. match)
end
return redis.call('DEL', room)
)");
    return script;
}

std::optional<std::string> TextOrNothing(RedisReply reply) {
    return reply.IsNil() ? std::nullopt : std::optional<std::string>(std::move(reply.text));
}

}  // namespace

RedisRoomDirectory::RedisRoomDirectory(RedisClient& redis, std::chrono::milliseconds leaseLimit)
    : redis(redis), leaseLimit(leaseLimit) {}

std::string RedisRoomDirectory::RoomLeaseName(const std::string& version, const std::string& name) {
    return "room:" + version + ":" + name;
}

RoomPlace RedisRoomDirectory::TakeTableSeat(const std::string& version, const std::string& filter, int seats,
                                            const std::string& newName, const std::string& host,
                                            const std::string& matchId) {
    const std::string lease = RoomLeaseName(version, newName);
    const RedisReply reply =
        redis.Run(TakeSeatScript(),
                  {TablesKey(version, filter), kAgeKey, RoomKey(version, newName), MatchKey(matchId),
                   RedisLeases::LeaseKey(lease), RedisLeases::EpochKey(lease)},
                  {RoomKey(version, ""), newName, host, std::to_string(seats), matchId,
                   std::to_string(leaseLimit.count())});
    if (reply.list.size() != 3) {
        throw RedisError("redis: unexpected answer to " + TakeSeatScript().Name());
    }
    return RoomPlace{reply.list[0].text, reply.list[1].text, reply.list[2].integer == 1};
}

void RedisRoomDirectory::ReturnTableSeat(const std::string& version, const std::string& name) {
    redis.Run(ReturnSeatScript(), {RoomKey(version, name)}, {});
}

void RedisRoomDirectory::CloseTable(const std::string& version, const std::string& name) {
    redis.Run(CloseTableScript(), {RoomKey(version, name)}, {});
}

bool RedisRoomDirectory::ClaimName(const std::string& version, const std::string& name,
                                   const std::string& host, const std::string& matchId) {
    const std::string lease = RoomLeaseName(version, name);
    return redis
               .Run(ClaimNameScript(),
                    {RoomKey(version, name), MatchKey(matchId), RedisLeases::LeaseKey(lease),
                     RedisLeases::EpochKey(lease)},
                    {name, host, matchId, std::to_string(leaseLimit.count())})
               .integer == 1;
}

std::optional<std::string> RedisRoomDirectory::HostOf(const std::string& version, const std::string& name) {
    return TextOrNothing(redis.Run(HostOfScript(), {RoomKey(version, name)}, {"room"}));
}

std::optional<std::string> RedisRoomDirectory::HostOfMatch(const std::string& matchId) {
    return TextOrNothing(redis.Run(HostOfScript(), {MatchKey(matchId)}, {"match"}));
}

void RedisRoomDirectory::Forget(const std::string& version, const std::string& name,
                                const std::string& host) {
    redis.Run(ForgetScript(), {RoomKey(version, name)}, {MatchKey(""), host});
}

}  // namespace tiravel::server
