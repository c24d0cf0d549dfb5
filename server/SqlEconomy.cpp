/*
 * Runs the economy's reads and writes inside one SQL transaction. Player values are cached when
 * first read or when the player is locked, and changes to them, their ledger rows and stored
 * answers are buffered in memory until Flush writes them, in one statement on PostgreSQL. Reads
 * look at the buffers first, so work sees its own changes. Players and matches should be locked
 * before they are read for a change, since locking also replaces or drops what was cached earlier.
 * Matches, allowances, claims and server runs are written at once, without buffering.
 */
#include "server/SqlEconomy.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "server/ServiceError.h"

namespace tiravel::server {

namespace {

// The permission given to a value row when it is first inserted; the upsert in ValuesStatement
// leaves the permission of an existing row alone.
const std::string kPublic = "Public";

// Reads a stored amount, taking anything that is not a whole non-negative 64-bit number as 0: a
// missing value, "12x" and "-5" all give 0. Amounts returned from here are therefore never
// negative.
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

// ToMatch reads these columns by position, so their order here and its indices must change
// together.
constexpr std::string_view kMatchColumns = "match_id, room_name, game_type, seats, stake, state, server_run";

ServiceError PlayerNotFound(const std::string& playerId) {
    return ServiceError(ErrorCode::AccountNotFound, "no player has this id", {{"playerId", playerId}});
}

// NULL counts as 0. Unlike ParseAmount this throws on text that does not begin with a number, as
// it is meant for the server's own numeric columns.
std::int64_t Number(const std::optional<std::string>& column) {
    return column ? std::stoll(*column) : 0;
}

MatchRecord ToMatch(const SqlRow& row) {
    return MatchRecord{*row[0],        *row[1], *row[2], static_cast<int>(Number(row[3])),
                       Number(row[4]), *row[5], *row[6]};
}

// The report column stays optional, so a NULL report remains distinct from an empty one.
MatchPlayerRecord ToMatchPlayer(const SqlRow& row) {
    return MatchPlayerRecord{*row[0], row[1], Number(row[2]) != 0};
}

}  // namespace

void SqlEconomyTransaction::LockPlayers(std::vector<std::string> playerIds) {
    // Sorting gives transactions that lock several players through this call a common order, so
    // two of them cannot wait for each other in a circle. A list of b, a, b is locked as a, then
    // b, once each.
    std::sort(playerIds.begin(), playerIds.end());
    playerIds.erase(std::unique(playerIds.begin(), playerIds.end()), playerIds.end());
    for (const std::string& playerId : playerIds) {
        if (engine == SqlEngine::Postgres) {
            // The row's lock and the values read once it is held, in one call (no operation's answer).
            LockPlayerAndReadValues(playerId, {}, {});
            continue;
        }
        // SQLite runs one writer at a time: the update tells whether the player exists.
        const auto locked = sql.Query(
            "UPDATE players SET economy_version = economy_version + 1 WHERE player_id = $1 RETURNING "
            "player_id",
            {playerId});
        if (locked.empty()) {
            throw PlayerNotFound(playerId);
        }
        storedValues.erase(playerId);  // read before the lock: another transaction may have changed them
    }
}

std::optional<std::string> SqlEconomyTransaction::LockPlayerAndFindAnswer(const std::string& playerId,
                                                                          std::string_view operation,
                                                                          const std::string& reference) {
    // Both branches lock the player before looking for the answer, so a repeat of the same
    // operation waits for the first to finish and then finds what it stored. PostgreSQL does this
    // in one round trip.
    if (engine != SqlEngine::Postgres) {
        LockPlayers({playerId});
        return FindAnswer(playerId, operation, reference);
    }
    return LockPlayerAndReadValues(playerId, operation, reference);
}

std::optional<std::string> SqlEconomyTransaction::LockPlayerAndReadValues(const std::string& playerId,
                                                                          std::string_view operation,
                                                                          const std::string& reference) {
    const auto rows = sql.Query("SELECT row_kind, row_key, row_value FROM economy_lock_player($1, $2, $3)",
                                {playerId, std::string(operation), reference});
    // No rows at all is taken to mean that the player does not exist.
    if (rows.empty()) {
        throw PlayerNotFound(playerId);
    }
    std::map<std::string, std::string, std::less<>>& values = storedValues[playerId];
    // Values cached before the lock may be out of date, so the fresh rows replace them. Buffered
    // changes live elsewhere and still take precedence in Value.
    values.clear();
    std::optional<std::string> answer;
    for (const SqlRow& row : rows) {
        // The result mixes two kinds of row: a "value" row carries one key and its value, and an
        // "answer" row carries the stored answer of the requested operation. Without the latter
        // the result is empty.
        if (*row[0] == "value") {
            values.emplace(*row[1], *row[2]);
        } else if (*row[0] == "answer") {
            answer = row[2];
        }
    }
    return answer;
}

const std::map<std::string, std::string, std::less<>>& SqlEconomyTransaction::StoredValues(
    const std::string& playerId) {
    // Loads a player's values once and serves later reads from memory. The returned reference
    // points into the cache, so locking the same player again changes or invalidates what it
    // refers to.
    if (const auto found = storedValues.find(playerId); found != storedValues.end()) {
        return found->second;
    }
    // The entry is created even when the query finds nothing, so a player without values is not
    // queried again.
    std::map<std::string, std::string, std::less<>>& values = storedValues[playerId];
    for (const SqlRow& row :
         sql.Query("SELECT data_key, data_value FROM user_data WHERE player_id = $1", {playerId})) {
        values.emplace(*row[0], *row[1]);
    }
    return values;
}

std::optional<std::string> SqlEconomyTransaction::ReadValuesAndAnswer(const std::string& playerId,
                                                                      std::string_view operation,
                                                                      const std::string& reference) {
    // A value's key is never NULL: the row without one is the answer.
    std::map<std::string, std::string, std::less<>>& values = storedValues[playerId];
    std::optional<std::string> answer;
    // One result carries both lookups: a row with a key is a value, a row whose key is NULL is the
    // answer. The second SELECT adds no row when the operation has no stored answer.
    for (const SqlRow& row : sql.Query("SELECT data_key, data_value FROM user_data WHERE player_id = $1"
                                       " UNION ALL SELECT NULL, answer FROM economy_operations"
                                       " WHERE player_id = $1 AND operation = $2 AND reference = $3",
                                       {playerId, std::string(operation), reference})) {
        if (row[0]) {
            values.emplace(*row[0], *row[1]);
        } else {
            answer = row[1];
        }
    }
    return answer;
}

std::optional<std::string> SqlEconomyTransaction::Value(const std::string& playerId, std::string_view key) {
    // Buffered changes come first, so a value set earlier in this transaction is seen before it
    // reaches the database.
    if (const auto pending = pendingValues.find({playerId, std::string(key)});
        pending != pendingValues.end()) {
        return pending->second;
    }
    const auto& values = StoredValues(playerId);
    if (const auto found = values.find(key); found != values.end()) {
        return found->second;
    }
    return std::nullopt;
}

std::int64_t SqlEconomyTransaction::Amount(const std::string& playerId, std::string_view key) {
    return ParseAmount(Value(playerId, key));
}

// Applies a delta to an amount and buffers the new balance with its ledger row. A balance of 100
// and a delta of -30 leave 70; with a delta of -150 the result would be -50, so the call throws
// and reports 150 as needed. Both checks come before anything is buffered.
std::int64_t SqlEconomyTransaction::Add(const LedgerRow& row) {
    const std::int64_t balance = Amount(row.playerId, row.key);
    std::int64_t updated = 0;
    // The builtin returns true when the sum does not fit, which avoids the undefined behaviour of
    // a signed overflow.
    if (__builtin_add_overflow(balance, row.delta, &updated)) {
        throw ServiceError(ErrorCode::DataLimitExceeded, "the amount would not fit in 64 bits",
                           {{"key", row.key}});
    }
    if (updated < 0) {
        throw ServiceError(ErrorCode::InsufficientBalance, "not enough " + row.key,
                           {{"key", row.key}, {"balance", balance}, {"needed", -row.delta}});
    }
    // The value and its ledger row are buffered together, with the same resulting balance, so the
    // two stay in step when they are flushed.
    Set(row.playerId, row.key, std::to_string(updated));
    Record(row, updated);
    return updated;
}

void SqlEconomyTransaction::Set(const std::string& playerId, std::string_view key, const std::string& value) {
    // A later value for the same player and key replaces the earlier one. That leaves one row per
    // key for the upsert, which PostgreSQL requires: it refuses to update one row twice in a
    // single INSERT ... ON CONFLICT.
    pendingValues[{playerId, std::string(key)}] = value;
}

void SqlEconomyTransaction::Record(const LedgerRow& row, std::int64_t balance) {
    // Ledger rows are appended and not merged, so two changes of one amount leave two rows, in the
    // order they were made.
    pendingLedger.push_back({row, balance});
}

std::optional<std::string> SqlEconomyTransaction::FindAnswer(const std::string& playerId,
                                                             std::string_view operation,
                                                             const std::string& reference) {
    // An answer stored earlier in this transaction is still in the buffer and would be missed by a
    // query.
    for (const PendingAnswer& pending : pendingAnswers) {
        if (pending.playerId == playerId && pending.operation == operation &&
            pending.reference == reference) {
            return pending.answer;
        }
    }
    if (!storedValues.contains(playerId)) {
        // Once-only work asks for its answer first: the player's values come in the same round trip.
        return ReadValuesAndAnswer(playerId, operation, reference);
    }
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
    pendingAnswers.push_back({playerId, std::string(operation), reference, answer});
}

std::int64_t SqlEconomyTransaction::UseAllowance(const std::string& playerId, std::string_view kind,
                                                 std::int64_t day, std::int64_t wanted, std::int64_t limit) {
    // Besides saving the queries, this keeps the upper bound of the clamp below from falling under
    // its lower bound of 0, which std::clamp does not allow.
    if (wanted <= 0) {
        return 0;
    }
    // The use is read here and written back below as a total, so the player should be locked
    // first; otherwise two concurrent transactions could both start from the same number.
    const auto rows =
        sql.Query("SELECT used FROM daily_allowances WHERE player_id = $1 AND kind = $2 AND day = $3",
                  {playerId, std::string(kind), day});
    const std::int64_t used = rows.empty() ? 0 : Number(rows[0][0]);
    // Grants what is left, up to what was wanted. With a limit of 10, 7 used and 5 wanted, 3 are
    // granted and the row is set to 10. If the limit is now below what was used, the difference is
    // negative and 0 is granted.
    const std::int64_t granted = std::clamp<std::int64_t>(limit - used, 0, wanted);
    if (granted > 0) {
        sql.Query(
            "INSERT INTO daily_allowances (player_id, kind, day, used) VALUES ($1, $2, $3, $4)"
            " ON CONFLICT (player_id, kind, day) DO UPDATE SET used = excluded.used",
            {playerId, std::string(kind), day, used + granted});
    }
    return granted;
}

MatchRecord SqlEconomyTransaction::CreateMatch(const MatchRecord& match) {
    // A match that exists is kept as it is, and locked as LockMatch locks it, in the same statement.
    const auto rows = sql.Query(
        "INSERT INTO matches (match_id, room_name, game_type, seats, stake, state, server_run, created_at,"
        " updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $8)"
        " ON CONFLICT (match_id) DO UPDATE SET version = matches.version + 1 RETURNING " +
            std::string(kMatchColumns),
        {match.matchId, match.roomName, match.gameType, std::int64_t{match.seats}, match.stake, match.state,
         match.serverRun, now});
    // DO UPDATE makes RETURNING deliver a row on a conflict as well, which DO NOTHING would not.
    // The result may thus be the match already stored, with another stake or state than the one
    // passed in.
    return ToMatch(rows.at(0));
}

std::optional<MatchRecord> SqlEconomyTransaction::LockMatch(const std::string& matchId) {
    if (engine == SqlEngine::Postgres) {
        return LockMatchWithPlayers(matchId);
    }
    // Raising the version changes nothing the caller sees; the write is what takes the lock, and
    // RETURNING reads the match under it.
    const auto rows = sql.Query("UPDATE matches SET version = version + 1 WHERE match_id = $1 RETURNING " +
                                    std::string(kMatchColumns),
                                {matchId});
    if (rows.empty()) {
        return std::nullopt;
    }
    return ToMatch(rows[0]);
}

std::optional<MatchRecord> SqlEconomyTransaction::LockMatchWithPlayers(const std::string& matchId) {
    // The function returns the match and its players in one result, so the columns have neutral
    // names and mean different things by row.
    const auto rows = sql.Query(
        "SELECT column1, column2, column3, column4, column5, column6, column7 FROM economy_lock_match($1)",
        {matchId});
    if (rows.empty()) {
        return std::nullopt;
    }
    std::vector<MatchPlayerRecord>& players = matchPlayers[matchId];
    players.clear();
    // The first row is the match and the others are its players, in the column order ToMatchPlayer
    // expects. The cached list is replaced, so a later MatchPlayers call needs no query and sees
    // what was read with the lock.
    for (auto row = std::next(rows.begin()); row != rows.end(); ++row) {
        players.push_back(ToMatchPlayer(*row));
    }
    return ToMatch(rows.front());
}

std::vector<MatchPlayerRecord> SqlEconomyTransaction::MatchPlayers(const std::string& matchId) {
    if (const auto known = matchPlayers.find(matchId); known != matchPlayers.end()) {
        return known->second;
    }
    std::vector<MatchPlayerRecord>& players = matchPlayers[matchId];
    for (const SqlRow& row : sql.Query(
             "SELECT player_id, report, has_left FROM match_players WHERE match_id = $1 ORDER BY player_id",
             {matchId})) {
        players.push_back(ToMatchPlayer(row));
    }
    return players;
}

// Finds a player in the cached list so that a write can be mirrored there. Null means that the
// list is not loaded or lacks the player; the pointer is valid until the list is replaced or
// dropped.
MatchPlayerRecord* SqlEconomyTransaction::KnownMatchPlayer(const std::string& matchId,
                                                           const std::string& playerId) {
    const auto known = matchPlayers.find(matchId);
    if (known == matchPlayers.end()) {
        return nullptr;
    }
    const auto player =
        std::find_if(known->second.begin(), known->second.end(),
                     [&](const MatchPlayerRecord& record) { return record.playerId == playerId; });
    return player == known->second.end() ? nullptr : &*player;
}

void SqlEconomyTransaction::AddMatchPlayer(const std::string& matchId, const std::string& playerId) {
    sql.Query("INSERT INTO match_players (match_id, player_id) VALUES ($1, $2)", {matchId, playerId});
    // Dropping the cached list makes the next MatchPlayers call read it again, with the new player
    // in its sorted place.
    matchPlayers.erase(matchId);
}

void SqlEconomyTransaction::SetReport(const std::string& matchId, const std::string& playerId,
                                      const std::string& report) {
    sql.Query("UPDATE match_players SET report = $3 WHERE match_id = $1 AND player_id = $2",
              {matchId, playerId, report});
    // A loaded list is patched to match the row just written; when none is loaded, the next read
    // fetches the new report anyway.
    if (MatchPlayerRecord* player = KnownMatchPlayer(matchId, playerId)) {
        player->report = report;
    }
}

bool SqlEconomyTransaction::MarkLeft(const std::string& matchId, const std::string& playerId) {
    // RETURNING gives a row when the player belongs to the match, so the result tells membership.
    // Marking the same player a second time still returns true.
    const bool staker = !sql.Query(
                                "UPDATE match_players SET has_left = 1 WHERE match_id = $1 AND player_id = $2"
                                " RETURNING player_id",
                                {matchId, playerId})
                             .empty();
    if (MatchPlayerRecord* player = KnownMatchPlayer(matchId, playerId)) {
        player->left = true;
    }
    return staker;
}

void SqlEconomyTransaction::SetMatchState(const std::string& matchId, const std::string& state) {
    sql.Query("UPDATE matches SET state = $2, updated_at = $3 WHERE match_id = $1", {matchId, state, now});
}

void SqlEconomyTransaction::MarkRunSeen(const std::string& runId) {
    sql.Query(
        "INSERT INTO server_runs (run_id, seen_at) VALUES ($1, $2)"
        " ON CONFLICT (run_id) DO UPDATE SET seen_at = excluded.seen_at",
        {runId, now});
}

void SqlEconomyTransaction::ForgetRun(const std::string& runId) {
    sql.Query("DELETE FROM server_runs WHERE run_id = $1", {runId});
}

std::vector<std::string> SqlEconomyTransaction::OrphanedRoomMatches(std::int64_t seenBefore) {
    std::vector<std::string> orphaned;
    // The left join keeps matches whose run has no row, such as one removed by ForgetRun, and
    // these count as orphaned. A run with a row must have been seen at `seenBefore` or later: with
    // a bound of 1000, a run seen at 900 is stale and one seen at 1000 is not. Matches without a
    // room name are left out.
    for (const SqlRow& row : sql.Query(
             "SELECT match_id FROM matches LEFT JOIN server_runs ON server_runs.run_id = matches.server_run"
             " WHERE matches.state = 'open' AND matches.room_name <> ''"
             " AND (server_runs.run_id IS NULL OR server_runs.seen_at < $1)",
             {seenBefore})) {
        orphaned.push_back(*row[0]);
    }
    return orphaned;
}

// An unknown player and a player without a linked identity both give an empty result.
std::optional<std::string> SqlEconomyTransaction::LinkedSocialId(const std::string& playerId) {
    const auto rows = sql.Query("SELECT social_id FROM players WHERE player_id = $1", {playerId});
    if (rows.empty()) {
        return std::nullopt;
    }
    return rows[0][0];
}

bool SqlEconomyTransaction::ClaimReward(std::string_view kind, const std::string& reference,
                                        const std::string& playerId) {
    // The first claim of a kind and reference wins. RETURNING yields a row when one was inserted,
    // so a repeat gives false, even for the same player.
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
    // Splits the stored list at commas and skips empty parts: "1001,,1002" gives two recipients
    // and an empty text gives none. Past the last comma the end of the text stands in for one,
    // which pushes `start` beyond the size and ends the loop.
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

namespace {

// `head` VALUES and `rows` copies of `row`, whose $1... $columns are numbered on for each copy, after
// the `parametersBefore` of statements before it.
std::string MultiRowInsert(std::string_view head, std::string_view row, std::size_t columns, std::size_t rows,
                           std::size_t parametersBefore) {
    std::string sql(head);
    sql += " VALUES ";
    for (std::size_t copy = 0; copy < rows; ++copy) {
        sql += copy == 0 ? "" : ", ";
        for (std::size_t at = 0; at < row.size(); ++at) {
            if (row[at] != '$') {
                sql += row[at];
                continue;
            }
            std::size_t number = 0;
            // Reads all digits of the placeholder, so one with two digits is renumbered as a
            // whole.
            while (at + 1 < row.size() && std::isdigit(static_cast<unsigned char>(row[at + 1]))) {
                number = number * 10 + static_cast<std::size_t>(row[++at] - '0');
            }
            // With 5 columns and 10 parameters before, $2 in the second copy becomes 10 + 1 * 5 +
            // 2, that is $17. A placeholder used twice in a row gets the same number both times.
            sql += "$" + std::to_string(parametersBefore + copy * columns + number);
        }
    }
    return sql;
}

}  // namespace

// Builds a statement for each non-empty buffer, runs them and then empties the buffers. Buffered
// changes reach the database through this call, so it has to come before the transaction commits.
void SqlEconomyTransaction::Flush() {
    // Where the engine allows, the three writes go as one statement: one round trip instead of three.
    std::vector<PendingStatement> statements;
    std::size_t parametersBefore = 0;
    for (const auto write : {&SqlEconomyTransaction::ValuesStatement, &SqlEconomyTransaction::LedgerStatement,
                             &SqlEconomyTransaction::AnswersStatement}) {
        if (std::optional<PendingStatement> statement = (this->*write)(parametersBefore)) {
            // On PostgreSQL the statements are merged, so each numbers its parameters after those
            // of the ones before it. Elsewhere they run separately and the offset stays 0, so each
            // starts at $1.
            parametersBefore += engine == SqlEngine::Postgres ? statement->params.size() : 0;
            statements.push_back(std::move(*statement));
        }
    }
    if (engine == SqlEngine::Postgres && statements.size() > 1) {
        statements = {Combined(std::move(statements))};
    }
    for (const PendingStatement& statement : statements) {
        sql.Query(statement.sql, statement.params);
    }
    pendingValues.clear();
    pendingLedger.clear();
    pendingAnswers.clear();
}

SqlEconomyTransaction::PendingStatement SqlEconomyTransaction::Combined(
    std::vector<PendingStatement> statements) {
    PendingStatement combined{"WITH ", {}};
    for (std::size_t index = 0; index < statements.size(); ++index) {
        PendingStatement& statement = statements[index];
        // The last statement becomes the main one and those before it become WITH clauses: three
        // statements give w0 and w1 followed by the third. PostgreSQL runs a data-changing WITH
        // clause to its end even when nothing refers to it.
        if (index + 1 < statements.size()) {
            combined.sql +=
                (index == 0 ? "" : ", ") + ("w" + std::to_string(index)) + " AS (" + statement.sql + ")";
        } else {
            combined.sql += " " + statement.sql;
        }
        // The parameters are joined in the order of the statements, which is the order Flush used
        // for the numbering; changing one without the other would bind values to the wrong
        // columns.
        combined.params.insert(combined.params.end(), std::make_move_iterator(statement.params.begin()),
                               std::make_move_iterator(statement.params.end()));
    }
    return combined;
}

std::optional<SqlEconomyTransaction::PendingStatement> SqlEconomyTransaction::ValuesStatement(
    std::size_t parametersBefore) const {
    if (pendingValues.empty()) {
        return std::nullopt;
    }
    std::vector<SqlValue> params;
    for (const auto& [playerKey, value] : pendingValues) {
        // Five parameters per row, in the order of the column list; the count passed to
        // MultiRowInsert has to agree with it, or later rows would point at the wrong values.
        params.insert(params.end(), {playerKey.first, playerKey.second, value, kPublic, now});
    }
    return PendingStatement{
        MultiRowInsert("INSERT INTO user_data (player_id, data_key, data_value, permission, updated_at)",
                       "($1, $2, $3, $4, $5)", 5, pendingValues.size(), parametersBefore) +
            " ON CONFLICT (player_id, data_key) DO UPDATE SET data_value = excluded.data_value,"
            " updated_at = excluded.updated_at",
        std::move(params)};
}

std::optional<SqlEconomyTransaction::PendingStatement> SqlEconomyTransaction::LedgerStatement(
    std::size_t parametersBefore) const {
    if (pendingLedger.empty()) {
        return std::nullopt;
    }
    // Rows are numbered per player, after the player's last row. The statement runs once the work has
    // locked its players (their lock keeps two writers from taking one number), so on PostgreSQL it
    // sees every row committed before; it does not see its own rows, hence each row's place among them.
    std::vector<SqlValue> params;
    std::map<std::string, std::int64_t> rowsOfPlayer;
    for (const PendingRow& pending : pendingLedger) {
        const LedgerRow& row = pending.row;
        // The second parameter is the row's place among this player's rows in the batch, starting
        // at 1. If the highest committed number is 7 on PostgreSQL, two rows of that player become
        // 8 and 9, while another player's rows count from their own highest number.
        params.insert(params.end(), {row.playerId, ++rowsOfPlayer[row.playerId], row.key, row.delta,
                                     pending.balance, row.reason, row.reference, now});
    }
    return PendingStatement{
        MultiRowInsert(
            "INSERT INTO ledger (player_id, seq, data_key, delta, balance, reason, reference, created_at)",
            "($1, (SELECT COALESCE(MAX(seq), 0) + $2 FROM ledger WHERE player_id = $1), $3, $4, $5, $6, $7, "
            "$8)",
            8, pendingLedger.size(), parametersBefore),
        std::move(params)};
}

std::optional<SqlEconomyTransaction::PendingStatement> SqlEconomyTransaction::AnswersStatement(
    std::size_t parametersBefore) const {
    if (pendingAnswers.empty()) {
        return std::nullopt;
    }
    std::vector<SqlValue> params;
    for (const PendingAnswer& pending : pendingAnswers) {
        params.insert(params.end(),
                      {pending.playerId, pending.operation, pending.reference, pending.answer, now});
    }
    // There is no conflict clause here, unlike for values: the statement adds answers and does not
    // overwrite one that is already stored.
    return PendingStatement{
        MultiRowInsert("INSERT INTO economy_operations (player_id, operation, reference, answer, created_at)",
                       "($1, $2, $3, $4, $5)", 5, pendingAnswers.size(), parametersBefore),
        std::move(params)};
}

}  // namespace tiravel::server
