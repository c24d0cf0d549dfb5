#include "server/chat/RedisChatRelay.h"

#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>

#include "server/Secrets.h"

namespace tiravel::server {

namespace net = boost::asio;

namespace {

constexpr const char* kChannelPrefix = "tiravel:chat:process:";
constexpr int kAttempts = 3;

std::string PresenceKey(const std::string& userId) {
    return "tiravel:chat:presence:" + userId;
}

std::string WatchersKey(const std::string& userId) {
    return "tiravel:chat:watchers:" + userId;
}

std::string StatusMessage(const std::string& userId, int status) {
    return nlohmann::json{{"user", userId}, {"status", status}}.dump();
}

// Every script takes the channel prefix as ARGV[1] and this process's id as ARGV[2].

// Publishes ARGV[4] to every process but this one that follows the user of KEYS[2].
constexpr const char* kTellWatchers = R"(
for _, process in ipairs(redis.call('SMEMBERS', KEYS[2])) do
  if process ~= ARGV[2] then
    redis.call('PUBLISH', ARGV[1] .. process, ARGV[4])
  end
end
)";

// KEYS[1] presence, KEYS[2] watchers; ARGV[3] the status, ARGV[4] its message, ARGV[5] the word for the
// process that held the user until now, told before the followers.
const RedisScript& ClaimScript() {
    static const RedisScript script("chat-claim", std::string(R"(
local holder = redis.call('HGET', KEYS[1], 'process')
if holder and holder ~= ARGV[2] then
  redis.call('PUBLISH', ARGV[1] .. holder, ARGV[5])
end
redis.call('HSET', KEYS[1], 'process', ARGV[2], 'status', ARGV[3])
)") + kTellWatchers + "return 1\n");
    return script;
}

// As claiming, for a status change, which only the process that holds the user may make.
const RedisScript& AnnounceScript() {
    static const RedisScript script("chat-announce", std::string(R"(
if redis.call('HGET', KEYS[1], 'process') ~= ARGV[2] then
  return 0
end
redis.call('HSET', KEYS[1], 'status', ARGV[3])
)") + kTellWatchers + "return 1\n");
    return script;
}

// As announcing, for a user that leaves: only the process that holds it may say so, not one that a
// newer connection of the user has replaced.
const RedisScript& LeaveScript() {
    static const RedisScript script("chat-leave", std::string(R"(
if redis.call('HGET', KEYS[1], 'process') ~= ARGV[2] then
  return 0
end
redis.call('DEL', KEYS[1])
)") + kTellWatchers + "return 1\n");
    return script;
}

// KEYS[1] watchers, KEYS[2] presence. The status another process shows, or 0. A holder that no longer
// listens has gone without saying so: its users are offline.
const RedisScript& WatchScript() {
    static const RedisScript script("chat-watch", R"(
redis.call('SADD', KEYS[1], ARGV[2])
local holder = redis.call('HGET', KEYS[2], 'process')
if not holder or holder == ARGV[2] or redis.call('PUBSUB', 'NUMSUB', ARGV[1] .. holder)[2] == 0 then
  return 0
end
return tonumber(redis.call('HGET', KEYS[2], 'status'))
)");
    return script;
}

// KEYS[1] presence; ARGV[3] the message. How many processes heard it.
const RedisScript& DeliverScript() {
    static const RedisScript script("chat-deliver", R"(
local holder = redis.call('HGET', KEYS[1], 'process')
if not holder or holder == ARGV[2] then
  return 0
end
return redis.call('PUBLISH', ARGV[1] .. holder, ARGV[3])
)");
    return script;
}

// After Redis restarted, the pool's idle connections are broken, and each is found so by one call: a
// few tries see a call through. The calls here bear repeating (a status said twice, a message that a
// Redis dying in the middle of it may have passed on already).
void WithRetries(const std::function<void()>& work) {
    for (int attempt = 1;; ++attempt) {
        try {
            work();
            return;
        } catch (const RedisError&) {
            if (attempt == kAttempts) {
                throw;
            }
        }
    }
}

}  // namespace

RedisChatRelay::RedisChatRelay(RedisClient& redis, net::any_io_executor blockingWork, ChatHub& hub)
    : redis(redis), hub(hub), processId(Secrets::RandomHex(8)), strand(net::make_strand(blockingWork)) {
    subscriber = std::make_unique<RedisSubscriber>(
        redis.Address(), kChannelPrefix + processId, [this](std::string_view message) { OnMessage(message); },
        [this] { this->hub.Reannounce(*this); });
}

void RedisChatRelay::Later(std::string what, std::function<void()> work) {
    net::post(strand, [what = std::move(what), work = std::move(work)] {
        try {
            WithRetries(work);
        } catch (const RedisError& error) {
            spdlog::warn("chat: could not {} through Redis: {}", what, error.what());
        }
    });
}

void RedisChatRelay::Claim(const std::string& userId, int status) {
    Later("claim " + userId, [this, userId, status] {
        redis.Run(ClaimScript(), {PresenceKey(userId), WatchersKey(userId)},
                  {kChannelPrefix, processId, std::to_string(status), StatusMessage(userId, status),
                   nlohmann::json{{"replaced", userId}}.dump()});
    });
}

void RedisChatRelay::Announce(const std::string& userId, int status) {
    Later("announce " + userId, [this, userId, status] {
        redis.Run(AnnounceScript(), {PresenceKey(userId), WatchersKey(userId)},
                  {kChannelPrefix, processId, std::to_string(status), StatusMessage(userId, status)});
    });
}

void RedisChatRelay::Leave(const std::string& userId) {
    Later("say that " + userId + " left", [this, userId] {
        redis.Run(LeaveScript(), {PresenceKey(userId), WatchersKey(userId)},
                  {kChannelPrefix, processId, "0", StatusMessage(userId, ChatStatus::kOffline)});
    });
}

void RedisChatRelay::Watch(const std::string& userId) {
    Later("follow " + userId, [this, userId] {
        const long long status =
            redis.Run(WatchScript(), {WatchersKey(userId), PresenceKey(userId)}, {kChannelPrefix, processId})
                .integer;
        if (status != ChatStatus::kOffline) {
            hub.OnRemoteStatus(userId, static_cast<int>(status));
        }
    });
}

void RedisChatRelay::Unwatch(const std::string& userId) {
    Later("unfollow " + userId, [this, userId] { redis.Command({"SREM", WatchersKey(userId), processId}); });
}

void RedisChatRelay::Deliver(const std::string& target, std::string push, std::function<void(bool)> done) {
    const std::string message = nlohmann::json{{"to", target}, {"push", std::move(push)}}.dump();
    net::post(strand, [this, target, message, done = std::move(done)] {
        bool delivered = false;
        try {
            WithRetries([&] {
                delivered =
                    redis.Run(DeliverScript(), {PresenceKey(target)}, {kChannelPrefix, processId, message})
                        .integer > 0;
            });
        } catch (const RedisError& error) {
            spdlog::warn("chat: could not deliver to {} through Redis: {}", target, error.what());
        }
        done(delivered);
    });
}

// Published by the other processes: {"user", "status"}, {"to", "push"} or {"replaced"}.
void RedisChatRelay::OnMessage(std::string_view message) {
    const nlohmann::json parsed = nlohmann::json::parse(message, nullptr, false);
    if (!parsed.is_object()) {
        spdlog::warn("chat: a message from another process that is no JSON object");
        return;
    }
    if (parsed.contains("push") && parsed["push"].is_string() &&
        parsed.value("to", nlohmann::json()).is_string()) {
        hub.OnRemoteMessage(parsed["to"].get<std::string>(), parsed["push"].get<std::string>());
    } else if (parsed.value("replaced", nlohmann::json()).is_string()) {
        hub.OnReplaced(parsed["replaced"].get<std::string>());
    } else if (parsed.value("user", nlohmann::json()).is_string() &&
               parsed.value("status", nlohmann::json()).is_number_integer()) {
        hub.OnRemoteStatus(parsed["user"].get<std::string>(), parsed["status"].get<int>());
    } else {
        spdlog::warn("chat: a message from another process that says nothing known");
    }
}

}  // namespace tiravel::server
