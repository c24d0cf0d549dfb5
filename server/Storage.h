#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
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
};

}  // namespace tiravel::server
