#pragma once

#include <chrono>
#include <cstdint>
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
// services accept. They live in this process's memory: a restart signs every client out of the
// realtime services, and the next sign-in gets a fresh token. Thread-safe.
//
// The chat service accepts the realtime token too (the game reuses it there): it checks its own
// application id and then calls VerifyRealtimeToken with the realtime application id.
class TokenService {
  public:
    TokenService(const Clock& clock, std::chrono::seconds lifetime);

    IssuedToken IssueRealtimeToken(const std::string& playerId, const std::string& appId);
    // True when `token` was issued to `playerId` for `appId` and has not expired.
    bool VerifyRealtimeToken(std::string_view token, std::string_view playerId, std::string_view appId);

  private:
    struct Record {
        std::string secretDigest;
        std::string playerId;
        std::string appId;
        Clock::TimePoint expiresAt;
    };

    void DropExpired(Clock::TimePoint now);

    const Clock& clock;
    std::chrono::seconds lifetime;
    std::mutex mutex;
    std::unordered_map<std::string, Record> records;
    std::size_t issuedSinceSweep = 0;
};

}  // namespace tiravel::server
