/*
 * Issues and checks realtime tokens in one of two ways, chosen by whether a shared key is set.
 * With a key, the token itself carries its expiry and a MAC, and checking recomputes the MAC
 * without any stored state. Without one, the token is random and a record of its digest, player,
 * application and expiry is kept in a map under the mutex. ShareKey switches between the two, so
 * it has to come before the first token: those issued earlier would no longer verify.
 */
#include "server/TokenService.h"

#include <sodium.h>

#include <array>
#include <charconv>
#include <stdexcept>

#include "server/OpaqueToken.h"
#include "server/Secrets.h"

namespace tiravel::server {

namespace {

// A sweep walks every record, so it runs on each 256th issue rather than on every one.
constexpr std::size_t kIssuesPerSweep = 256;
constexpr std::size_t kSmallestSharedKey = 32;
// 128 random bits make each signed token unique.
constexpr std::size_t kNonceBytes = 16;
// Milliseconds since 1970 stay below 10^16 for the next few hundred thousand years.
constexpr std::size_t kMostExpiryDigits = 16;

// Fractions are cut off, so the reported expiry may lie up to a millisecond before the exact one.
std::int64_t Milliseconds(Clock::TimePoint at) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

// Each part with its length before it, so that no two different sets of parts read the same.
std::string Framed(std::initializer_list<std::string_view> parts) {
    // The fixed opening ties the MAC to this use of the key. The parts "ab" and "c" become 2:ab
    // and 1:c, while "a" and "bc" become 1:a and 2:bc, though both join to "abc".
    std::string text = "tiravel realtime token";
    for (std::string_view part : parts) {
        text += '\n' + std::to_string(part.size()) + ':';
        text += part;
    }
    return text;
}

}  // namespace

TokenService::TokenService(const Clock& clock, std::chrono::seconds lifetime)
    : clock(clock), lifetime(lifetime) {}

// An empty key is refused as well, so a non-empty sharedKey reliably means signed tokens. The key
// is written and read without the mutex, hence the call before serving starts.
void TokenService::ShareKey(std::string key) {
    if (key.size() < kSmallestSharedKey) {
        throw std::invalid_argument("the shared realtime token key is shorter than 32 bytes");
    }
    sharedKey = std::move(key);
}

std::string TokenService::Mac(std::string_view expiry, std::string_view nonce, std::string_view playerId,
                              std::string_view appId) const {
    std::array<std::uint8_t, crypto_auth_hmacsha256_BYTES> mac{};
    const std::string message = Framed({expiry, nonce, playerId, appId});
    // The init, update and final calls take a key of any length; libsodium's one-call form expects
    // exactly 32 bytes.
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(sharedKey.data()),
                                sharedKey.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                  message.size());
    crypto_auth_hmacsha256_final(&state, mac.data());
    // The encoded length includes a terminating zero: 32 MAC bytes need 43 characters plus that
    // zero, so 44 are reserved and 43 kept.
    std::string text(sodium_base64_ENCODED_LEN(mac.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(text.data(), text.size(), mac.data(), mac.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    text.resize(text.size() - 1);  // the terminating zero
    return text;
}

// "EXPIRY.NONCE.MAC": the expiry in milliseconds since 1970.
IssuedToken TokenService::IssueSigned(std::string_view playerId, std::string_view appId) const {
    const std::int64_t expiresAt = Milliseconds(clock.Now() + lifetime);
    // The same digits go into the token and the MAC, because VerifySigned computes the MAC over
    // the text it receives, not over the parsed number.
    const std::string expiry = std::to_string(expiresAt);
    // The nonce must not contain a dot, or VerifySigned would split the token in the wrong place.
    const std::string nonce = Secrets::RandomBase64Url(kNonceBytes);
    return {expiry + "." + nonce + "." + Mac(expiry, nonce, playerId, appId), expiresAt};
}

bool TokenService::VerifySigned(std::string_view token, std::string_view playerId,
                                std::string_view appId) const {
    // For "250.abc.xyz" the dots are at 3 and 7, so the expiry is "250", the nonce is the 3
    // characters from 4, and the rest is the MAC. A token with fewer than two dots is refused.
    const std::size_t firstDot = token.find('.');
    const std::size_t secondDot =
        firstDot == std::string_view::npos ? firstDot : token.find('.', firstDot + 1);
    if (secondDot == std::string_view::npos) {
        return false;
    }
    const std::string_view expiry = token.substr(0, firstDot);
    const std::string_view nonce = token.substr(firstDot + 1, secondDot - firstDot - 1);
    std::int64_t expiresAt = 0;
    const auto [end, error] = std::from_chars(expiry.data(), expiry.data() + expiry.size(), expiresAt);
    // Parsing stops at the first character that is not a digit, so the end check refuses "12x"; an
    // empty or overflowing number sets the error. A token whose expiry equals the current
    // millisecond has already expired.
    if (error != std::errc{} || end != expiry.data() + expiry.size() || expiry.size() > kMostExpiryDigits ||
        expiresAt <= Milliseconds(clock.Now())) {
        return false;
    }
    // The player and application are not in the token: a wrong one yields a different MAC. The
    // comparison takes the same time wherever the texts differ.
    return Secrets::ConstantTimeEquals(token.substr(secondDot + 1), Mac(expiry, nonce, playerId, appId));
}

IssuedToken TokenService::IssueRealtimeToken(const std::string& playerId, const std::string& appId) {
    if (!sharedKey.empty()) {
        return IssueSigned(playerId, appId);
    }
    const OpaqueToken token = OpaqueToken::Generate();
    const Clock::TimePoint expiresAt = clock.Now() + lifetime;
    // Taken before Keep runs, because the memory pool behind the records has no locking of its
    // own.
    std::lock_guard lock(mutex);
    if (++issuedSinceSweep >= kIssuesPerSweep) {
        DropExpired(clock.Now());
    }
    // Only the secret's digest is stored; the full token text exists just in the returned value.
    records.insert_or_assign(Keep(token.id),
                             Record{Keep(token.SecretDigest()), Keep(playerId), Keep(appId), expiresAt});
    return {token.Text(), Milliseconds(expiresAt)};
}

bool TokenService::VerifyRealtimeToken(std::string_view text, std::string_view playerId,
                                       std::string_view appId) {
    if (!sharedKey.empty()) {
        return VerifySigned(text, playerId, appId);
    }
    const std::optional<OpaqueToken> token = OpaqueToken::Parse(text);
    if (!token) {
        return false;
    }
    std::lock_guard lock(mutex);
    auto found = records.find(std::string_view(token->id));
    if (found == records.end()) {
        return false;
    }
    // The reference points into the map, so it is used only while the lock is held.
    const Record& record = found->second;
    const bool valid = token->Matches(record.secretDigest);
    // The expiry check is needed even for a record that was found, as expired ones stay in the map
    // until the next sweep.
    return valid && record.expiresAt > clock.Now() &&
           Secrets::ConstantTimeEquals(record.playerId, playerId) &&
           Secrets::ConstantTimeEquals(record.appId, appId);
}

// The caller holds the mutex. Resetting the count starts a new round of issues before the next
// sweep.
void TokenService::DropExpired(Clock::TimePoint now) {
    std::erase_if(records, [now](const auto& entry) { return entry.second.expiresAt <= now; });
    issuedSinceSweep = 0;
}

}  // namespace tiravel::server
