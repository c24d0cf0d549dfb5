#pragma once

#include <chrono>
#include <cstdint>
#include <memory_resource>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/Clock.h"

namespace tiravel::server {

struct IssuedToken {
    std::string token;
    std::int64_t expiresAtMilliseconds = 0;
};

// The realtime tokens that the backend issues to a signed-in player and that the realtime and chat
// services accept. On its own, a process keeps them in its memory: a restart signs every client out of
// the realtime services, and the next sign-in gets a fresh token. The processes of one service share a
// key instead (ShareKey): a token then carries its expiry and a MAC of it, of the player and of the
// application, so that any process checks it without asking anyone, and it outlives the process that
// issued it (players move to another process when theirs goes). Thread-safe.
//
// The chat service accepts the realtime token too (the game reuses it there): it checks its own
// application id and then calls VerifyRealtimeToken with the realtime application id.
class TokenService {
  public:
    TokenService(const Clock& clock, std::chrono::seconds lifetime);

    // From now on, tokens are signed with `key` (a secret of at least 32 bytes), which every process of
    // the service holds. Called before the server starts serving.
    void ShareKey(std::string key);

    IssuedToken IssueRealtimeToken(const std::string& playerId, const std::string& appId);
    // True when `token` was issued to `playerId` for `appId` and has not expired.
    bool VerifyRealtimeToken(std::string_view token, std::string_view playerId, std::string_view appId);

  private:
    struct Record {
        std::pmr::string secretDigest;
        std::pmr::string playerId;
        std::pmr::string appId;
        Clock::TimePoint expiresAt;
    };
    // Looks records up by any string, without making a key.
    struct IdHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
    };
    struct IdEqual {
        using is_transparent = void;
        bool operator()(std::string_view left, std::string_view right) const { return left == right; }
    };

    // Chunks of a few hundred records: far more than a page, so records stay packed, and little more than
    // is needed, so a pool does not run ahead of the tokens it holds.
    static constexpr std::pmr::pool_options kTokenMemoryChunks{256, 0};

    IssuedToken IssueSigned(std::string_view playerId, std::string_view appId) const;
    bool VerifySigned(std::string_view token, std::string_view playerId, std::string_view appId) const;
    std::string Mac(std::string_view expiry, std::string_view nonce, std::string_view playerId,
                    std::string_view appId) const;
    void DropExpired(Clock::TimePoint now);
    std::pmr::string Keep(std::string_view text) { return std::pmr::string(text, &memory); }

    const Clock& clock;
    std::chrono::seconds lifetime;
    std::string sharedKey;  // empty: tokens of this process alone
    std::mutex mutex;       // guards what follows
    // A token outlives the connection that asked for it, so the records live in memory of their own: spread
    // among the connections' allocations they would keep those pages from going back to the system once
    // the connections have closed.
    std::pmr::unsynchronized_pool_resource memory{kTokenMemoryChunks};
    std::pmr::unordered_map<std::pmr::string, Record, IdHash, IdEqual> records{&memory};
    std::size_t issuedSinceSweep = 0;
};

}  // namespace tiravel::server
