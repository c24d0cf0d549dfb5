/*
 * Declares the Storage that keeps accounts, user data, friends, social identities, tokens and the
 * economy's ledger in an SQL database. Its one field is a reference to that database, so what one
 * call leaves for the next lives there and not in this object. Of the private helpers, one takes a
 * statement with its parameters and returns rows, another hands a SqlTransaction to a callable.
 */
#pragma once

#include "server/SqlDatabase.h"
#include "server/Storage.h"

namespace tiravel::server {

// Storage on any SqlDatabase: the same statements run on SQLite and PostgreSQL.
class SqlStorage final : public Storage {
  public:
    // The reference is kept and not owned, so the database must outlive this object.
    explicit SqlStorage(SqlDatabase& database) : database(database) {}

    std::optional<SignInResult> SignInWithCustomId(const std::string& customId, bool create,
                                                   std::int64_t nowMilliseconds) override;
    std::optional<EmailAccount> FindEmailAccount(const std::string& email) override;
    std::string CreateEmailAccount(const std::string& email, const std::string& passwordHash,
                                   std::int64_t nowMilliseconds) override;
    std::optional<SignInResult> SignInWithSocialId(const std::string& socialId, bool create,
                                                   std::int64_t nowMilliseconds) override;
    void LinkSocialId(const std::string& playerId, const std::string& socialId, bool force) override;
    void SetDisplayName(const std::string& playerId, const std::string& displayName) override;

    UserData GetUserData(const std::string& playerId) override;
    // One permission covers the whole call, so pairs that need different permissions take separate
    // calls, each its own transaction.
    void UpdateUserData(const std::string& playerId, const std::map<std::string, std::string>& values,
                        const std::string& permission, std::size_t maxKeys,
                        std::int64_t nowMilliseconds) override;

    std::vector<Friend> GetFriends(const std::string& playerId, bool includeSocial) override;
    void AddFriend(const std::string& playerId, const std::string& friendId, std::size_t maxFriends,
                   std::int64_t nowMilliseconds) override;
    void RemoveFriend(const std::string& playerId, const std::string& friendId) override;

    void StoreRecoveryToken(const std::string& tokenId, const std::string& secretDigest,
                            const std::string& playerId, std::int64_t expiresAtMilliseconds,
                            std::int64_t nowMilliseconds) override;
    // Takes the digest of the offered secret, not the secret, to match what StoreRecoveryToken was
    // given.
    std::optional<std::string> ResetPasswordWithToken(const std::string& tokenId,
                                                      const std::string& secretDigestOfOffered,
                                                      const std::string& passwordHash,
                                                      std::int64_t nowMilliseconds) override;

    void UpsertSocialUser(const SocialUser& user) override;
    std::optional<SocialUser> FindSocialUser(const std::string& socialId) override;
    std::vector<SocialUser> ListSocialUsers() override;
    void AddSocialFriendship(const std::string& first, const std::string& second) override;
    std::vector<std::pair<SocialUser, std::optional<std::string>>> GetSocialFriends(
        const std::string& socialId) override;
    void StoreSocialToken(const std::string& tokenId, const std::string& secretDigest,
                          const std::string& socialId, std::int64_t expiresAtMilliseconds,
                          std::int64_t nowMilliseconds) override;
    std::optional<std::string> VerifySocialToken(const std::string& tokenId,
                                                 const std::string& secretDigestOfOffered,
                                                 std::int64_t nowMilliseconds) override;
    void RecordGameRequest(const std::string& requestId, const std::string& senderSocialId,
                           const std::vector<std::string>& recipients, const std::string& message,
                           std::int64_t nowMilliseconds) override;
    void RecordShare(const std::string& shareId, const std::string& senderSocialId, const std::string& link,
                     std::int64_t nowMilliseconds) override;

    std::vector<LedgerEntry> GetLedger(const std::string& playerId, std::size_t most) override;
    // The EconomyTransaction is lent for the call, so work must not keep a reference to it. Nor
    // may work call a writing method of this storage: on SQLite the nested write would wait for
    // the very commit that is running work.
    void TransactEconomy(std::int64_t nowMilliseconds,
                         const std::function<void(EconomyTransaction&)>& work) override;

  private:
    // SQL can't bind a column name the way it binds a value, so pass a name fixed in code, never
    // text from a client.
    std::optional<SignInResult> SignInWithUniqueColumn(std::string_view column, const std::string& value,
                                                       bool create, std::int64_t nowMilliseconds);
    std::vector<SqlRow> Read(std::string_view sql, const std::vector<SqlValue>& params = {});
    // Work returns nothing, so results leave through what it captures. On SQLite it may run on
    // another writer's thread, so it must not rely on thread-local state.
    void Write(const std::function<void(SqlTransaction&)>& work);

    SqlDatabase& database;
};

}  // namespace tiravel::server
