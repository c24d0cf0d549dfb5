/*
 * Issues tokens and checks them against records in a map keyed by token id. A record holds a
 * digest of the secret, the player, the application and the expiry time; the mutex guards the map,
 * its memory pool and the sweep counter.
 */
#include "server/TokenService.h"

#include "server/OpaqueToken.h"
#include "server/Secrets.h"

namespace tiravel::server {

namespace {
constexpr std::size_t kIssuesPerSweep = 256;
}

TokenService::TokenService(const Clock& clock, std::chrono::seconds lifetime)
    : clock(clock), lifetime(lifetime) {}

IssuedToken TokenService::IssueRealtimeToken(const std::string& playerId, const std::string& appId) {
    const OpaqueToken token = OpaqueToken::Generate();
    const Clock::TimePoint expiresAt = clock.Now() + lifetime;
    std::lock_guard lock(mutex);
    // Every 256th issue scans the whole map, so expired records can linger until then.
    if (++issuedSinceSweep >= kIssuesPerSweep) {
        DropExpired(clock.Now());
    }
    // Keep allocates from an unsynchronized pool, so it must run under the lock.
    records.insert_or_assign(Keep(token.id),
                             Record{Keep(token.SecretDigest()), Keep(playerId), Keep(appId), expiresAt});
    return {token.Text(),
            std::chrono::duration_cast<std::chrono::milliseconds>(expiresAt.time_since_epoch()).count()};
}

bool TokenService::VerifyRealtimeToken(std::string_view text, std::string_view playerId,
                                       std::string_view appId) {
    const std::optional<OpaqueToken> token = OpaqueToken::Parse(text);
    if (!token) {
        return false;
    }
    std::lock_guard lock(mutex);
    auto found = records.find(std::string_view(token->id));
    if (found == records.end()) {
        return false;
    }
    const Record& record = found->second;
    const bool valid = token->Matches(record.secretDigest);
    // A token expiring at 4600 s is refused at exactly 4600, matching the `<=` in DropExpired.
    return valid && record.expiresAt > clock.Now() &&
           Secrets::ConstantTimeEquals(record.playerId, playerId) &&
           Secrets::ConstantTimeEquals(record.appId, appId);
}

// The caller must hold `mutex`.
void TokenService::DropExpired(Clock::TimePoint now) {
    std::erase_if(records, [now](const auto& entry) { return entry.second.expiresAt <= now; });
    issuedSinceSweep = 0;
}

}  // namespace tiravel::server
