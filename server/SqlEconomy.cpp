#include "server/SqlEconomy.h"

#include <algorithm>
#include <charconv>

#include "server/ServiceError.h"

namespace tiravel::server {

namespace {

const std::string kPublic = "Public";

std::int64_t ParseAmount(const std::optional<std::string>& text) {
    std::int64_t amount = 0;
    if (!text) {
        return 0;
    }
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), amount);
    if (error != std::errc{} || end != text->data() + text->size() || amount < 0) {
        return 0;  // written by a client before the server kept the economy
    }
    return amount;
}

std::int64_t Number(const std::optional<std::string>& column) {
    return column ? std::stoll(*column) : 0;
}

}  // namespace

void SqlEconomyTransaction::LockPlayers(std::vector<std::string> playerIds) {
    std::sort(playerIds.begin(), playerIds.end());
    playerIds.erase(std::unique(playerIds.begin(), playerIds.end()), playerIds.end());
    for (const std::string& playerId : playerIds) {
        // An update takes the row's lock on PostgreSQL; SQLite runs one writer at a time anyway.
        const auto locked = sql.Query(
            "UPDATE players SET economy_version = economy_version + 1 WHERE player_id = $1 RETURNING "
            "player_id",
            {playerId});
        if (locked.empty()) {
            throw ServiceError(ErrorCode::AccountNotFound, "no player has this id", {{"playerId", playerId}});
        }
    }
}

std::optional<std::string> SqlEconomyTransaction::Value(const std::string& playerId, std::string_view key) {
    const auto rows = sql.Query("SELECT data_value FROM user_data WHERE player_id = $1 AND data_key = $2",
                                {playerId, std::string(key)});
    if (rows.empty()) {
        return std::nullopt;
    }
    return rows[0][0];
}

std::int64_t SqlEconomyTransaction::Amount(const std::string& playerId, std::string_view key) {
    return ParseAmount(Value(playerId, key));
}

std::int64_t SqlEconomyTransaction::Add(const LedgerRow& row) {
    const std::int64_t balance = Amount(row.playerId, row.key);
    std::int64_t updated = 0;
    if (__builtin_add_overflow(balance, row.delta, &updated)) {
        throw ServiceError(ErrorCode::DataLimitExceeded, "the amount would not fit in 64 bits",
                           {{"key", row.key}});
    }
    if (updated < 0) {
        throw ServiceError(ErrorCode::InsufficientBalance, "not enough " + row.key,
                           {{"key", row.key}, {"balance", balance}, {"needed", -row.delta}});
    }
    Set(row.playerId, row.key, std::to_string(updated));
    Record(row, updated);
    return updated;
}

void SqlEconomyTransaction::Set(const std::string& playerId, std::string_view key, const std::string& value) {
    sql.Query(
        "INSERT INTO user_data (player_id, data_key, data_value, permission, updated_at)"
        " VALUES ($1, $2, $3, $4, $5)"
        " ON CONFLICT (player_id, data_key) DO UPDATE SET data_value = excluded.data_value,"
        " updated_at = excluded.updated_at",
        {playerId, std::string(key), value, kPublic, now});
}

void SqlEconomyTransaction::Record(const LedgerRow& row, std::int64_t balance) {
    // Rows are numbered per player; the player's lock keeps two writers from taking one number.
    sql.Query(
        "INSERT INTO ledger (player_id, seq, data_key, delta, balance, reason, reference, created_at)"
        " VALUES ($1, (SELECT COALESCE(MAX(seq), 0) + 1 FROM ledger WHERE player_id = $1), $2, $3, $4, $5, "
        "$6, $7)",
        {row.playerId, row.key, row.delta, balance, row.reason, row.reference, now});
}

std::optional<std::string> SqlEconomyTransaction::FindAnswer(const std::string& playerId,
                                                             std::string_view operation,
                                                             const std::string& reference) {
    const auto rows = sql.Query(
        "SELECT answer FROM economy_operations WHERE player_id = $1 AND operation = $2 AND reference = $3",
        {playerId, std::string(operation), reference});
    if (rows.empty()) {
        return std::nullopt;
    }
    return rows[0][0];
}

void SqlEconomyTransaction::StoreAnswer(const std::string& playerId, std::string_view operation,
                                        const std::string& reference, const std::string& answer) {
    sql.Query(
        "INSERT INTO economy_operations (player_id, operation, reference, answer, created_at)"
        " VALUES ($1, $2, $3, $4, $5)",
        {playerId, std::string(operation), reference, answer, now});
}

std::int64_t SqlEconomyTransaction::UseAllowance(const std::string& playerId, std::string_view kind,
                                                 std::int64_t day, std::int64_t wanted, std::int64_t limit) {
    const auto rows =
        sql.Query("SELECT used FROM daily_allowances WHERE player_id = $1 AND kind = $2 AND day = $3",
                  {playerId, std::string(kind), day});
    const std::int64_t used = rows.empty() ? 0 : Number(rows[0][0]);
    const std::int64_t granted = std::clamp<std::int64_t>(limit - used, 0, wanted);
    if (granted > 0) {
        sql.Query(
            "INSERT INTO daily_allowances (player_id, kind, day, used) VALUES ($1, $2, $3, $4)"
            " ON CONFLICT (player_id, kind, day) DO UPDATE SET used = excluded.used",
            {playerId, std::string(kind), day, used + granted});
    }
    return granted;
}

void SqlEconomyTransaction::CreateMatch(const MatchRecord& match) {
    sql.Query(
        "INSERT INTO matches (match_id, room_name, game_type, seats, stake, state, created_at, updated_at)"
        " VALUES ($1, $2, $3, $4, $5, $6, $7, $7) ON CONFLICT (match_id) DO NOTHING",
        {match.matchId, match.roomName, match.gameType, std::int64_t{match.seats}, match.stake, match.state,
         now});
}

std::optional<MatchRecord> SqlEconomyTransaction::LockMatch(const std::string& matchId) {
    const auto rows = sql.Query(
        "UPDATE matches SET version = version + 1 WHERE match_id = $1"
        " RETURNING match_id, room_name, game_type, seats, stake, state",
        {matchId});
    if (rows.empty()) {
        return std::nullopt;
    }
    const SqlRow& row = rows[0];
    return MatchRecord{*row[0], *row[1], *row[2], static_cast<int>(Number(row[3])), Number(row[4]), *row[5]};
}

std::vector<MatchPlayerRecord> SqlEconomyTransaction::MatchPlayers(const std::string& matchId) {
    std::vector<MatchPlayerRecord> players;
    for (const SqlRow& row : sql.Query(
             "SELECT player_id, report, has_left FROM match_players WHERE match_id = $1 ORDER BY player_id",
             {matchId})) {
        players.push_back(MatchPlayerRecord{*row[0], row[1], Number(row[2]) != 0});
    }
    return players;
}

void SqlEconomyTransaction::AddMatchPlayer(const std::string& matchId, const std::string& playerId) {
    sql.Query("INSERT INTO match_players (match_id, player_id) VALUES ($1, $2)", {matchId, playerId});
}

void SqlEconomyTransaction::SetReport(const std::string& matchId, const std::string& playerId,
                                      const std::string& report) {
    sql.Query("UPDATE match_players SET report = $3 WHERE match_id = $1 AND player_id = $2",
              {matchId, playerId, report});
}

bool SqlEconomyTransaction::MarkLeft(const std::string& matchId, const std::string& playerId) {
    return !sql.Query(
                   "UPDATE match_players SET has_left = 1 WHERE match_id = $1 AND player_id = $2"
                   " RETURNING player_id",
                   {matchId, playerId})
                .empty();
}

void SqlEconomyTransaction::SetMatchState(const std::string& matchId, const std::string& state) {
    sql.Query("UPDATE matches SET state = $2, updated_at = $3 WHERE match_id = $1", {matchId, state, now});
}

std::vector<std::string> SqlEconomyTransaction::OpenRoomMatches() {
    std::vector<std::string> open;
    for (const SqlRow& row :
         sql.Query("SELECT match_id FROM matches WHERE state = 'open' AND room_name <> ''", {})) {
        open.push_back(*row[0]);
    }
    return open;
}

std::optional<std::string> SqlEconomyTransaction::LinkedSocialId(const std::string& playerId) {
    const auto rows = sql.Query("SELECT social_id FROM players WHERE player_id = $1", {playerId});
    if (rows.empty()) {
        return std::nullopt;
    }
    return rows[0][0];
}

bool SqlEconomyTransaction::ClaimReward(std::string_view kind, const std::string& reference,
                                        const std::string& playerId) {
    return !sql.Query(
                   "INSERT INTO reward_claims (kind, reference, player_id) VALUES ($1, $2, $3)"
                   " ON CONFLICT (kind, reference) DO NOTHING RETURNING reference",
                   {std::string(kind), reference, playerId})
                .empty();
}

std::optional<GameRequestRecord> SqlEconomyTransaction::FindGameRequest(const std::string& requestId) {
    const auto rows = sql.Query(
        "SELECT sender_social_id, recipients FROM social_game_requests WHERE request_id = $1", {requestId});
    if (rows.empty()) {
        return std::nullopt;
    }
    GameRequestRecord request{*rows[0][0], {}};
    const std::string& joined = *rows[0][1];
    for (std::size_t start = 0; start <= joined.size();) {
        const std::size_t comma = std::min(joined.find(',', start), joined.size());
        if (comma > start) {
            request.recipients.push_back(joined.substr(start, comma - start));
        }
        start = comma + 1;
    }
    return request;
}

std::optional<std::string> SqlEconomyTransaction::ShareSender(const std::string& shareId) {
    const auto rows = sql.Query("SELECT sender_social_id FROM social_shares WHERE share_id = $1", {shareId});
    if (rows.empty()) {
        return std::nullopt;
    }
    return rows[0][0];
}

}  // namespace tiravel::server
