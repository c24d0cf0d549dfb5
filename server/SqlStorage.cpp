/*
 * Turns account, user-data, friend, social and ledger calls into parameterised SQL, with one
 * database transaction for each call. Changes run as a lambda inside Write, single-statement
 * lookups go through Read, and GetFriends opens its own read transaction because it needs two
 * queries. A lambda leaves its result in a captured local, which is returned only after the
 * transaction has ended without an exception. Refusals are thrown as ServiceErrors from inside the
 * lambda, so whatever it had already written is rolled back. Rows carry their columns as optional
 * text, which Text and Number turn into plain values.
 */
#include "server/SqlStorage.h"

#include <algorithm>

#include "server/Secrets.h"
#include "server/ServiceError.h"
#include "server/SqlEconomy.h"

namespace tiravel::server {

namespace {

// Each byte becomes two hexadecimal digits, so 8 bytes give the 16 characters of an id.
constexpr std::size_t kPlayerIdBytes = 8;

// Player ids look like "3F9A0C11D2E4B765": 64 random bits in upper-case hexadecimal.
std::string NewPlayerId() {
    std::string id = Secrets::RandomHex(kPlayerIdBytes);
    // std::toupper is undefined for negative values, hence the unsigned char parameter and the
    // cast back.
    std::transform(id.begin(), id.end(), id.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return id;
}

// A NULL column and an empty string look the same afterwards. Code that must tell them apart tests
// the optional itself, as GetUserData does with the key.
std::string Text(const std::optional<std::string>& column) {
    return column.value_or(std::string{});
}

// NULL counts as 0. Text that does not start with a number makes std::stoll throw, which inside a
// transaction also undoes the work.
std::int64_t Number(const std::optional<std::string>& column) {
    return column ? std::stoll(*column) : 0;
}

ServiceError AccountNotFound(const std::string& playerId) {
    return ServiceError(ErrorCode::AccountNotFound, "no player has this id", {{"playerId", playerId}});
}

bool Exists(SqlTransaction& transaction, std::string_view sql, const std::vector<SqlValue>& params) {
    return !transaction.Query(sql, params).empty();
}

bool PlayerRowExists(SqlTransaction& transaction, const std::string& playerId) {
    return Exists(transaction, "SELECT 1 FROM players WHERE player_id = $1", {playerId});
}

// Inserts a player whose `column` is `value`; empty when another transaction took the value first.
std::optional<std::string> InsertPlayer(SqlTransaction& transaction, std::string_view column,
                                        const std::string& value, std::int64_t now) {
    const std::string playerId = NewPlayerId();
    // A placeholder can stand for a value but not for a column name, so the name is spliced into
    // the statement. It must therefore be a fixed name from this code, such as "custom_id" or
    // "email", and never come from a request.
    const auto inserted = transaction.Query("INSERT INTO players (player_id, " + std::string(column) +
                                                ", created_at) VALUES ($1, $2, $3)"
                                                " ON CONFLICT DO NOTHING RETURNING player_id",
                                            {playerId, value, now});
    // RETURNING gives a row only when one was really inserted, so an empty result means that ON
    // CONFLICT skipped the insert.
    if (inserted.empty()) {
        return std::nullopt;
    }
    return playerId;
}

// Expects social_id and name as the first two columns. The size check comes before row[2] is
// touched because ListSocialUsers selects only two columns; its users carry an empty hash.
SocialUser ToSocialUser(const SqlRow& row) {
    return SocialUser{Text(row[0]), Text(row[1]), row.size() > 2 && row[2] ? *row[2] : std::string()};
}

}  // namespace

// The rows are copied out, so they stay usable after the transaction has ended. Two Read calls are
// two transactions, and a change may be committed between them.
std::vector<SqlRow> SqlStorage::Read(std::string_view sql, const std::vector<SqlValue>& params) {
    std::vector<SqlRow> rows;
    database.Transact(TransactionMode::Read,
                      [&](SqlTransaction& transaction) { rows = transaction.Query(sql, params); });
    return rows;
}

// Returns after the commit, or throws and leaves nothing of this work stored. With SQLite the work
// may run on another caller's thread, and it must not call Write again: the thread running the
// batch would wait for itself.
void SqlStorage::Write(const std::function<void(SqlTransaction&)>& work) {
    database.Transact(TransactionMode::Write, work);
}

// With `create`, the first call for "abc" inserts a player and returns its id with newlyCreated
// true; the next finds that player and returns the same id with false. Without `create`, an
// unknown value gives an empty result and writes nothing.
std::optional<SignInResult> SqlStorage::SignInWithUniqueColumn(std::string_view column,
                                                               const std::string& value, bool create,
                                                               std::int64_t now) {
    std::optional<SignInResult> result;
    const std::string select = "SELECT player_id FROM players WHERE " + std::string(column) + " = $1";
    Write([&](SqlTransaction& transaction) {
        // The insert is tried before the lookup so that the database settles a race between two
        // first sign-ins: the one whose insert is skipped falls through to the SELECT. This rests
        // on the column being unique in the players table.
        if (create) {
            if (std::optional<std::string> created = InsertPlayer(transaction, column, value, now)) {
                result = SignInResult{*created, true};
                return;
            }
        }
        if (auto rows = transaction.Query(select, {value}); !rows.empty()) {
            result = SignInResult{Text(rows[0][0]), false};
        }
    });
    return result;
}

std::optional<SignInResult> SqlStorage::SignInWithCustomId(const std::string& customId, bool create,
                                                           std::int64_t now) {
    return SignInWithUniqueColumn("custom_id", customId, create, now);
}

// Finds whichever player holds the social id now, so after a forced LinkSocialId the same id signs
// in to the new holder.
std::optional<SignInResult> SqlStorage::SignInWithSocialId(const std::string& socialId, bool create,
                                                           std::int64_t now) {
    return SignInWithUniqueColumn("social_id", socialId, create, now);
}

// An account whose password_hash is NULL is still found, with an empty hash; only an unknown
// address gives an empty result.
std::optional<EmailAccount> SqlStorage::FindEmailAccount(const std::string& email) {
    auto rows = Read("SELECT player_id, password_hash FROM players WHERE email = $1", {email});
    if (rows.empty()) {
        return std::nullopt;
    }
    return EmailAccount{Text(rows[0][0]), Text(rows[0][1])};
}

std::string SqlStorage::CreateEmailAccount(const std::string& email, const std::string& passwordHash,
                                           std::int64_t now) {
    std::string playerId;
    Write([&](SqlTransaction& transaction) {
        const std::optional<std::string> created = InsertPlayer(transaction, "email", email, now);
        if (!created) {
            throw ServiceError(ErrorCode::EmailAddressNotAvailable, "Email address not available");
        }
        playerId = *created;
        // InsertPlayer fills a single identifying column, so the hash follows as a second
        // statement. Both share one transaction, so no other connection sees the account without
        // its password.
        transaction.Query("UPDATE players SET password_hash = $2 WHERE player_id = $1",
                          {playerId, passwordHash});
    });
    return playerId;
}

// If player B holds the social id and A asks for it, the call throws without `force`; with it, B's
// column is cleared and A's is set. Any social id that A had before is overwritten.
void SqlStorage::LinkSocialId(const std::string& playerId, const std::string& socialId, bool force) {
    Write([&](SqlTransaction& transaction) {
        auto holder = transaction.Query("SELECT player_id FROM players WHERE social_id = $1", {socialId});
        // A player who already holds this id passes without `force`, so repeating a link is no
        // error.
        if (!holder.empty() && Text(holder[0][0]) != playerId) {
            if (!force) {
                throw ServiceError(ErrorCode::LinkedAccountAlreadyClaimed,
                                   "this social account is linked to another player");
            }
            // The old holder is cleared first because sign-in relies on a social id belonging to
            // one player; setting the new one first would put it in two rows for a moment.
            transaction.Query("UPDATE players SET social_id = NULL WHERE social_id = $1", {socialId});
        }
        transaction.Query("UPDATE players SET social_id = $2 WHERE player_id = $1", {playerId, socialId});
    });
}

void SqlStorage::SetDisplayName(const std::string& playerId, const std::string& displayName) {
    Write([&](SqlTransaction& transaction) {
        transaction.Query("UPDATE players SET display_name = $2 WHERE player_id = $1",
                          {playerId, displayName});
    });
}

UserData SqlStorage::GetUserData(const std::string& playerId) {
    // One statement: no row at all is no player, a row without a key a player without data.
    const std::vector<SqlRow> rows = Read(
        "SELECT d.data_key, d.data_value, d.updated_at, d.permission FROM players p"
        " LEFT JOIN user_data d ON d.player_id = p.player_id WHERE p.player_id = $1",
        {playerId});
    if (rows.empty()) {
        throw AccountNotFound(playerId);
    }
    UserData data;
    for (const SqlRow& row : rows) {
        if (row[0]) {
            data[*row[0]] = UserDataRecord{Text(row[1]), Number(row[2]), Text(row[3])};
        }
    }
    return data;
}

void SqlStorage::UpdateUserData(const std::string& playerId, const std::map<std::string, std::string>& values,
                                const std::string& permission, std::size_t maxKeys, std::int64_t now) {
    Write([&](SqlTransaction& transaction) {
        // Checked first, so an unknown player gets AccountNotFound even when `values` is empty.
        if (!PlayerRowExists(transaction, playerId)) {
            throw AccountNotFound(playerId);
        }
        // The permission and time of this call apply to every key in it. Writing an existing key
        // replaces its stored permission along with its value.
        for (const auto& [key, value] : values) {
            transaction.Query(
                "INSERT INTO user_data (player_id, data_key, data_value, permission, updated_at)"
                " VALUES ($1, $2, $3, $4, $5)"
                " ON CONFLICT (player_id, data_key) DO UPDATE SET data_value = excluded.data_value,"
                " permission = excluded.permission, updated_at = excluded.updated_at",
                {playerId, key, value, permission, now});
        }
        // Counting after the upserts lets the database work out which keys were new. With maxKeys
        // 10 and 9 keys held, writing one existing and one new key gives 10 and passes; two new
        // keys give 11 and everything is undone. COUNT(*) returns a row even when nothing matches,
        // so count[0][0] exists.
        const auto count =
            transaction.Query("SELECT COUNT(*) FROM user_data WHERE player_id = $1", {playerId});
        if (static_cast<std::size_t>(Number(count[0][0])) > maxKeys) {
            // Throwing rolls the whole write back.
            throw ServiceError(ErrorCode::DataLimitExceeded,
                               "a player holds at most " + std::to_string(maxKeys) + " keys",
                               {{"maxKeysPerPlayer", maxKeys}});
        }
    });
}

// The player's own list comes first, in the order the friends were added, followed by the social
// friends in id order with viaSocial set.
std::vector<Friend> SqlStorage::GetFriends(const std::string& playerId, bool includeSocial) {
    std::vector<Friend> friends;
    database.Transact(TransactionMode::Read, [&](SqlTransaction& transaction) {
        for (const SqlRow& row :
             transaction.Query("SELECT p.player_id, p.display_name, p.social_id FROM friends f"
                               " JOIN players p ON p.player_id = f.friend_id WHERE f.player_id = $1"
                               " ORDER BY f.position",
                               {playerId})) {
            friends.push_back(Friend{Text(row[0]), Text(row[1]), Text(row[2]), false});
        }
        if (!includeSocial) {
            return;
        }
        // Goes from the player's social id to its social friends and on to the players who linked
        // those ids. A player without a linked id matches nothing, since NULL equals nothing in a
        // join. NOT EXISTS keeps someone who is already in the own list from appearing twice.
        for (const SqlRow& row :
             transaction.Query("SELECT p.player_id, p.display_name, p.social_id FROM players me"
                               " JOIN social_friendships s ON s.social_id = me.social_id"
                               " JOIN players p ON p.social_id = s.friend_social_id"
                               " WHERE me.player_id = $1 AND p.player_id <> $1"
                               " AND NOT EXISTS (SELECT 1 FROM friends f WHERE f.player_id = $1 AND "
                               "f.friend_id = p.player_id)"
                               " ORDER BY p.player_id",
                               {playerId})) {
            friends.push_back(Friend{Text(row[0]), Text(row[1]), Text(row[2]), true});
        }
    });
    return friends;
}

// Adds the friend to this player's list only; the friend's own list stays as it is. The order of
// the checks decides which error is seen: adding an existing friend to a full list reports
// UsersAlreadyFriends, not the limit.
void SqlStorage::AddFriend(const std::string& playerId, const std::string& friendId, std::size_t maxFriends,
                           std::int64_t now) {
    Write([&](SqlTransaction& transaction) {
        if (!PlayerRowExists(transaction, friendId)) {
            throw ServiceError(ErrorCode::FriendNotFound, "no player has this id", {{"playerId", friendId}});
        }
        if (Exists(transaction, "SELECT 1 FROM friends WHERE player_id = $1 AND friend_id = $2",
                   {playerId, friendId})) {
            throw ServiceError(ErrorCode::UsersAlreadyFriends, "the players are already friends");
        }
        const auto count = transaction.Query("SELECT COUNT(*) FROM friends WHERE player_id = $1", {playerId});
        // The count is taken before the insert, hence >= where UpdateUserData, counting
        // afterwards, uses >. With a limit of 50, a player with 49 friends may add one more and a
        // player with 50 may not.
        if (static_cast<std::size_t>(Number(count[0][0])) >= maxFriends) {
            throw ServiceError(ErrorCode::FriendLimitReached,
                               "a player has at most " + std::to_string(maxFriends) + " friends",
                               {{"maxFriends", maxFriends}});
        }
        // The position is one above the highest in the list, and 1 for the first friend. After
        // removing 2 from 1, 2, 3 the next friend gets 4, so gaps are normal and only the order
        // matters.
        transaction.Query(
            "INSERT INTO friends (player_id, friend_id, added_at, position) VALUES ($1, $2, $3,"
            " (SELECT COALESCE(MAX(position), 0) + 1 FROM friends WHERE player_id = $1))"
            " ON CONFLICT (player_id, friend_id) DO NOTHING",
            {playerId, friendId, now});
    });
}

void SqlStorage::RemoveFriend(const std::string& playerId, const std::string& friendId) {
    Write([&](SqlTransaction& transaction) {
        // RETURNING tells in the same statement whether there was a row to delete, so no separate
        // lookup is needed.
        auto removed = transaction.Query(
            "DELETE FROM friends WHERE player_id = $1 AND friend_id = $2 RETURNING friend_id",
            {playerId, friendId});
        if (removed.empty()) {
            throw ServiceError(ErrorCode::FriendNotFound, "this player is not in the friends list",
                               {{"playerId", friendId}});
        }
    });
}

void SqlStorage::StoreRecoveryToken(const std::string& tokenId, const std::string& secretDigest,
                                    const std::string& playerId, std::int64_t expiresAt, std::int64_t now) {
    Write([&](SqlTransaction& transaction) {
        // A link whose expiry equals `now` counts as expired, the same boundary that
        // ResetPasswordWithToken uses. Earlier links that are unused and unexpired are kept.
        transaction.Query(
            "DELETE FROM recovery_tokens WHERE player_id = $1 AND (used_at IS NOT NULL OR expires_at <= $2)",
            {playerId, now});
        transaction.Query(
            "INSERT INTO recovery_tokens (token_id, secret_digest, player_id, expires_at) VALUES ($1, $2, "
            "$3, $4)",
            {tokenId, secretDigest, playerId, expiresAt});
    });
}

// An unknown, used, expired or mismatched token gives the same empty result, so the caller cannot
// tell which check failed.
std::optional<std::string> SqlStorage::ResetPasswordWithToken(const std::string& tokenId,
                                                              const std::string& secretDigestOfOffered,
                                                              const std::string& passwordHash,
                                                              std::int64_t now) {
    std::optional<std::string> playerId;
    Write([&](SqlTransaction& transaction) {
        auto rows = transaction.Query(
            "SELECT secret_digest, player_id, expires_at, used_at FROM recovery_tokens WHERE token_id = $1",
            {tokenId});
        // The empty check must come first because the others read rows[0]. A non-NULL used_at
        // means the token is spent. The digests are compared in constant time so that the duration
        // does not show how much of them matched.
        if (rows.empty() || rows[0][3] || Number(rows[0][2]) <= now ||
            !Secrets::ConstantTimeEquals(Text(rows[0][0]), secretDigestOfOffered)) {
            return;
        }
        // The used_at guard makes a concurrent second use of the same link change nothing.
        auto claimed = transaction.Query(
            "UPDATE recovery_tokens SET used_at = $2 WHERE token_id = $1 AND used_at IS NULL RETURNING "
            "player_id",
            {tokenId, now});
        if (claimed.empty()) {
            return;
        }
        playerId = Text(claimed[0][0]);
        // Runs in the same transaction as the claim, so if this update fails the token becomes
        // unused again.
        transaction.Query("UPDATE players SET password_hash = $2 WHERE player_id = $1",
                          {*playerId, passwordHash});
    });
    return playerId;
}

void SqlStorage::UpsertSocialUser(const SocialUser& user) {
    Write([&](SqlTransaction& transaction) {
        // NULLIF turns an empty hash into NULL, and COALESCE then falls back to the stored one.
        // Upserting with a new name and an empty hash thus renames the user and keeps the
        // password.
        transaction.Query(
            "INSERT INTO social_users (social_id, name, password_hash) VALUES ($1, $2, NULLIF($3, ''))"
            " ON CONFLICT (social_id) DO UPDATE SET name = excluded.name,"
            " password_hash = COALESCE(excluded.password_hash, social_users.password_hash)",
            {user.socialId, user.name, user.passwordHash});
    });
}

std::optional<SocialUser> SqlStorage::FindSocialUser(const std::string& socialId) {
    auto rows =
        Read("SELECT social_id, name, password_hash FROM social_users WHERE social_id = $1", {socialId});
    if (rows.empty()) {
        return std::nullopt;
    }
    return ToSocialUser(rows[0]);
}

std::vector<SocialUser> SqlStorage::ListSocialUsers() {
    std::vector<SocialUser> users;
    for (const SqlRow& row : Read("SELECT social_id, name FROM social_users ORDER BY social_id")) {
        users.push_back(ToSocialUser(row));
    }
    return users;
}

// Friendship is stored as two rows, one in each direction, so that GetFriends and GetSocialFriends
// need to search by social_id alone.
void SqlStorage::AddSocialFriendship(const std::string& first, const std::string& second) {
    Write([&](SqlTransaction& transaction) {
        for (const std::string& id : {first, second}) {
            if (!Exists(transaction, "SELECT 1 FROM social_users WHERE social_id = $1", {id})) {
                throw ServiceError(ErrorCode::SocialUserNotFound, "no social user has this id",
                                   {{"socialId", id}});
            }
        }
        // Comes after the existence check, so an unknown id paired with itself is reported as
        // SocialUserNotFound.
        if (first == second) {
            throw ServiceError(ErrorCode::InvalidArguments, "a social user cannot befriend themselves");
        }
        // DO NOTHING makes a repeated call harmless and adds whichever direction is not there yet.
        for (const auto& [from, to] : {std::pair{first, second}, std::pair{second, first}}) {
            transaction.Query(
                "INSERT INTO social_friendships (social_id, friend_social_id) VALUES ($1, $2)"
                " ON CONFLICT (social_id, friend_social_id) DO NOTHING",
                {from, to});
        }
    });
}

std::vector<std::pair<SocialUser, std::optional<std::string>>> SqlStorage::GetSocialFriends(
    const std::string& socialId) {
    std::vector<std::pair<SocialUser, std::optional<std::string>>> friends;
    // The LEFT JOIN keeps social friends whom no player has linked; their player_id is NULL and is
    // passed on as an empty optional. Sorting by social_id after the name gives friends of the
    // same name a fixed order.
    for (const SqlRow& row : Read("SELECT u.social_id, u.name, p.player_id FROM social_friendships s"
                                  " JOIN social_users u ON u.social_id = s.friend_social_id"
                                  " LEFT JOIN players p ON p.social_id = u.social_id"
                                  " WHERE s.social_id = $1 ORDER BY u.name, u.social_id",
                                  {socialId})) {
        friends.emplace_back(ToSocialUser(row), row[2]);
    }
    return friends;
}

void SqlStorage::StoreSocialToken(const std::string& tokenId, const std::string& secretDigest,
                                  const std::string& socialId, std::int64_t expiresAt, std::int64_t now) {
    Write([&](SqlTransaction& transaction) {
        // Clears expired tokens of this social user only, so several unexpired ones can exist side
        // by side.
        transaction.Query("DELETE FROM social_tokens WHERE social_id = $1 AND expires_at <= $2",
                          {socialId, now});
        transaction.Query(
            "INSERT INTO social_tokens (token_id, secret_digest, social_id, expires_at)"
            " VALUES ($1, $2, $3, $4)",
            {tokenId, secretDigest, socialId, expiresAt});
    });
}

// Only reads, so unlike a recovery token this one is not used up and passes again until it
// expires. At exactly expires_at it is already refused.
std::optional<std::string> SqlStorage::VerifySocialToken(const std::string& tokenId,
                                                         const std::string& secretDigestOfOffered,
                                                         std::int64_t now) {
    auto rows =
        Read("SELECT secret_digest, social_id, expires_at FROM social_tokens WHERE token_id = $1", {tokenId});
    if (rows.empty() || Number(rows[0][2]) <= now ||
        !Secrets::ConstantTimeEquals(Text(rows[0][0]), secretDigestOfOffered)) {
        return std::nullopt;
    }
    return Text(rows[0][1]);
}

void SqlStorage::RecordGameRequest(const std::string& requestId, const std::string& senderSocialId,
                                   const std::vector<std::string>& recipients, const std::string& message,
                                   std::int64_t now) {
    // The recipients are stored as one comma-separated text: "a" and "b" become "a,b", and an
    // empty list becomes an empty string. An id must not contain a comma, or the list could not be
    // split back correctly.
    std::string joined;
    for (const std::string& recipient : recipients) {
        joined += (joined.empty() ? "" : ",") + recipient;
    }
    Write([&](SqlTransaction& transaction) {
        transaction.Query(
            "INSERT INTO social_game_requests (request_id, sender_social_id, recipients, message,"
            " created_at) VALUES ($1, $2, $3, $4, $5)",
            {requestId, senderSocialId, joined, message, now});
    });
}

void SqlStorage::RecordShare(const std::string& shareId, const std::string& senderSocialId,
                             const std::string& link, std::int64_t now) {
    Write([&](SqlTransaction& transaction) {
        transaction.Query(
            "INSERT INTO social_shares (share_id, sender_social_id, link, created_at)"
            " VALUES ($1, $2, $3, $4)",
            {shareId, senderSocialId, link, now});
    });
}

std::vector<LedgerEntry> SqlStorage::GetLedger(const std::string& playerId, std::size_t most) {
    std::vector<LedgerEntry> entries;
    // Ordered by seq, not by time, because times can tie: an economy transaction is given a single
    // `now` for all its work. The limit is cast because SqlValue takes 64-bit signed integers.
    for (const SqlRow& row : Read(
             "SELECT data_key, delta, balance, reason, reference, created_at FROM ledger WHERE player_id = $1"
             " ORDER BY seq DESC LIMIT $2",
             {playerId, static_cast<std::int64_t>(most)})) {
        // The balance, row[2], belongs to the entry and not to the inner LedgerRow, so the indexes
        // do not run in column order here.
        entries.push_back(
            LedgerEntry{LedgerRow{playerId, Text(row[0]), Number(row[1]), Text(row[3]), Text(row[4])},
                        Number(row[2]), Number(row[5])});
    }
    return entries;
}

// The EconomyTransaction exists only while `work` runs, so `work` must not keep a reference to it.
void SqlStorage::TransactEconomy(std::int64_t now, const std::function<void(EconomyTransaction&)>& work) {
    Write([&](SqlTransaction& transaction) {
        SqlEconomyTransaction economy(transaction, now, database.Engine());
        work(economy);
        // Has to run before the lambda returns, while the transaction is still open. If `work`
        // throws, it is skipped and the transaction is rolled back.
        economy.Flush();
    });
}

}  // namespace tiravel::server
