#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tiravel::server {

struct SignInResult {
    std::string playerId;
    bool newlyCreated = false;
};

struct EmailAccount {
    std::string playerId;
    std::string passwordHash;
};

struct UserDataRecord {
    std::string value;
    std::int64_t lastUpdatedMilliseconds = 0;
    std::string permission;  // "Public" or "Private"
};
using UserData = std::map<std::string, UserDataRecord>;

struct Friend {
    std::string playerId;
    std::string displayName;
    std::string socialId;    // empty when the friend has no social account linked
    bool viaSocial = false;  // a friend on the social network, not added on the backend
};

struct SocialUser {
    std::string socialId;
    std::string name;
    // The Argon2id hash of the identity's password; empty: none set (the identity cannot log in). An
    // upsert with an empty hash keeps the stored one.
    std::string passwordHash;
};

// One row of the economy's ledger: a change of a player's amount, why, and what it belongs to.
struct LedgerRow {
    std::string playerId;
    std::string key;
    std::int64_t delta = 0;
    std::string reason;     // the operation: "stake", "prize", "buyPack"...
    std::string reference;  // what it belongs to: a match, a spin, a pack...
};

struct LedgerEntry {
    LedgerRow row;
    std::int64_t balance = 0;  // the amount after the change
    std::int64_t atMilliseconds = 0;
};

// A match staked through the wallet: a room's match, or an offline one that no server witnessed.
struct MatchRecord {
    std::string matchId;
    std::string roomName;  // empty for an offline match
    std::string gameType;  // "TwoPlayer", "ThreePlayers", "FourPlayer", "Private" or "Offline"
    int seats = 0;         // at the start, computer seats included
    std::int64_t stake = 0;
    // "open", then "settled" or "refunded" ("disputed" and "abandoned": room matches settled by their
    // players' reports, before the server refereed them).
    std::string state;
    std::string serverRun;  // the server run that staked a room match
};

struct MatchPlayerRecord {
    std::string playerId;
    std::optional<std::string> report;  // the finishing order it reported, as stored
    bool left = false;
};

struct GameRequestRecord {
    std::string senderSocialId;
    std::vector<std::string> recipients;
};

// The economy's view of storage inside one transaction: everything written commits together with the
// ledger rows, or nothing does when the work throws.
class EconomyTransaction {
  public:
    virtual ~EconomyTransaction() = default;

    // Makes other economy work on these players wait until this transaction ends (row locks, taken in
    // id order so that two transactions never wait for each other).
    virtual void LockPlayers(std::vector<std::string> playerIds) = 0;
    // LockPlayers({playerId}), then FindAnswer(playerId, operation, reference), as once-only work
    // begins: the engine may do both, and read the player's values, in one round trip.
    virtual std::optional<std::string> LockPlayerAndFindAnswer(const std::string& playerId,
                                                               std::string_view operation,
                                                               const std::string& reference) = 0;
    virtual std::optional<std::string> Value(const std::string& playerId, std::string_view key) = 0;
    // The amount under a key: 0 when absent, not a number or negative.
    virtual std::int64_t Amount(const std::string& playerId, std::string_view key) = 0;
    // Adds the row's delta to the amount and writes the row; returns the new amount. Throws
    // InsufficientBalance when the amount would fall below zero, DataLimitExceeded beyond 64 bits.
    virtual std::int64_t Add(const LedgerRow& row) = 0;
    virtual void Set(const std::string& playerId, std::string_view key, const std::string& value) = 0;
    virtual void Record(const LedgerRow& row, std::int64_t balance) = 0;

    // Once-only operations: the answer stored for (player, operation, reference), if any.
    virtual std::optional<std::string> FindAnswer(const std::string& playerId, std::string_view operation,
                                                  const std::string& reference) = 0;
    virtual void StoreAnswer(const std::string& playerId, std::string_view operation,
                             const std::string& reference, const std::string& answer) = 0;
    // Takes up to `wanted` of what is left of a daily allowance of `limit`; returns what was granted.
    virtual std::int64_t UseAllowance(const std::string& playerId, std::string_view kind, std::int64_t day,
                                      std::int64_t wanted, std::int64_t limit) = 0;

    // Matches. LockMatch makes other work on one wait; CreateMatch creates one unless it exists, locks it
    // and returns it as stored.
    virtual MatchRecord CreateMatch(const MatchRecord& match) = 0;
    virtual std::optional<MatchRecord> LockMatch(const std::string& matchId) = 0;
    virtual std::vector<MatchPlayerRecord> MatchPlayers(const std::string& matchId) = 0;
    virtual void AddMatchPlayer(const std::string& matchId, const std::string& playerId) = 0;
    virtual void SetReport(const std::string& matchId, const std::string& playerId,
                           const std::string& report) = 0;
    // False when the player is no staker of the match.
    virtual bool MarkLeft(const std::string& matchId, const std::string& playerId) = 0;
    virtual void SetMatchState(const std::string& matchId, const std::string& state) = 0;
    // Server runs: each marks itself seen while it lives, and forgets itself when it stops.
    virtual void MarkRunSeen(const std::string& runId) = 0;
    virtual void ForgetRun(const std::string& runId) = 0;
    // The room matches still open whose server run is gone: forgotten, or not seen since `seenBefore`.
    virtual std::vector<std::string> OrphanedRoomMatches(std::int64_t seenBefore) = 0;

    // The social side of rewards.
    virtual std::optional<std::string> LinkedSocialId(const std::string& playerId) = 0;
    // A reward that is paid once ever, whichever account asks (a social identity's link bonus, an invited
    // identity, a post): false when `kind` was claimed for `reference` before.
    virtual bool ClaimReward(std::string_view kind, const std::string& reference,
                             const std::string& playerId) = 0;
    virtual std::optional<GameRequestRecord> FindGameRequest(const std::string& requestId) = 0;
    virtual std::optional<std::string> ShareSender(const std::string& shareId) = 0;
};

// Everything the services keep, behind one interface (SqlStorage implements it for SQLite and
// PostgreSQL). Every call is one transaction, blocking, and thread-safe; a call that returns has
// committed. Outcomes a client may cause (taken e-mail, duplicate friend...) are ServiceErrors.
class Storage {
  public:
    virtual ~Storage() = default;

    // Accounts. `nowMilliseconds` stamps what is written.
    virtual std::optional<SignInResult> SignInWithCustomId(const std::string& customId, bool create,
                                                           std::int64_t nowMilliseconds) = 0;
    virtual std::optional<EmailAccount> FindEmailAccount(const std::string& email) = 0;
    // Throws EmailAddressNotAvailable when the address has an account.
    virtual std::string CreateEmailAccount(const std::string& email, const std::string& passwordHash,
                                           std::int64_t nowMilliseconds) = 0;
    virtual std::optional<SignInResult> SignInWithSocialId(const std::string& socialId, bool create,
                                                           std::int64_t nowMilliseconds) = 0;
    // Links the social account to the player. With `force`, takes it from any other account;
    // without, throws LinkedAccountAlreadyClaimed when another account holds it.
    virtual void LinkSocialId(const std::string& playerId, const std::string& socialId, bool force) = 0;
    virtual void SetDisplayName(const std::string& playerId, const std::string& displayName) = 0;

    // User data. Get throws AccountNotFound for an unknown player. Update writes every pair or none;
    // it throws DataLimitExceeded when the player would hold more than `maxKeys` keys.
    virtual UserData GetUserData(const std::string& playerId) = 0;
    virtual void UpdateUserData(const std::string& playerId, const std::map<std::string, std::string>& values,
                                const std::string& permission, std::size_t maxKeys,
                                std::int64_t nowMilliseconds) = 0;

    // Friends: a player's own list. With `includeSocial`, also the players whose linked social account
    // is a social friend of the player's own.
    virtual std::vector<Friend> GetFriends(const std::string& playerId, bool includeSocial) = 0;
    // Throws FriendNotFound, UsersAlreadyFriends or FriendLimitReached.
    virtual void AddFriend(const std::string& playerId, const std::string& friendId, std::size_t maxFriends,
                           std::int64_t nowMilliseconds) = 0;
    // Throws FriendNotFound when the player is not in the list.
    virtual void RemoveFriend(const std::string& playerId, const std::string& friendId) = 0;

    // Password recovery links: only the digest of the link's secret is stored.
    // Also forgets the player's links that are spent or expired.
    virtual void StoreRecoveryToken(const std::string& tokenId, const std::string& secretDigest,
                                    const std::string& playerId, std::int64_t expiresAtMilliseconds,
                                    std::int64_t nowMilliseconds) = 0;
    // Marks the token used and sets the new password in one transaction, when the token exists, is
    // unused, unexpired and its digest matches. Returns the player whose password changed.
    virtual std::optional<std::string> ResetPasswordWithToken(const std::string& tokenId,
                                                              const std::string& secretDigestOfOffered,
                                                              const std::string& passwordHash,
                                                              std::int64_t nowMilliseconds) = 0;

    // The social-login stand-in's graph.
    virtual void UpsertSocialUser(const SocialUser& user) = 0;
    virtual std::optional<SocialUser> FindSocialUser(const std::string& socialId) = 0;
    virtual std::vector<SocialUser> ListSocialUsers() = 0;
    // Both must exist (else SocialUserNotFound); friendship is mutual.
    virtual void AddSocialFriendship(const std::string& first, const std::string& second) = 0;
    // Social friends, each with the backend player that has linked them, if any.
    virtual std::vector<std::pair<SocialUser, std::optional<std::string>>> GetSocialFriends(
        const std::string& socialId) = 0;
    virtual void StoreSocialToken(const std::string& tokenId, const std::string& secretDigest,
                                  const std::string& socialId, std::int64_t expiresAtMilliseconds,
                                  std::int64_t nowMilliseconds) = 0;
    // The social user of a token whose digest matches and that has not expired.
    virtual std::optional<std::string> VerifySocialToken(const std::string& tokenId,
                                                         const std::string& secretDigestOfOffered,
                                                         std::int64_t nowMilliseconds) = 0;
    virtual void RecordGameRequest(const std::string& requestId, const std::string& senderSocialId,
                                   const std::vector<std::string>& recipients, const std::string& message,
                                   std::int64_t nowMilliseconds) = 0;
    virtual void RecordShare(const std::string& shareId, const std::string& senderSocialId,
                             const std::string& link, std::int64_t nowMilliseconds) = 0;

    // A player's most recent ledger rows, newest first.
    virtual std::vector<LedgerEntry> GetLedger(const std::string& playerId, std::size_t most) = 0;
    // The economy: `work` runs in one write transaction, stamped `nowMilliseconds`.
    virtual void TransactEconomy(std::int64_t nowMilliseconds,
                                 const std::function<void(EconomyTransaction&)>& work) = 0;
};

}  // namespace tiravel::server
