#include "server/Migrations.h"

#include <spdlog/spdlog.h>

#include <array>
#include <string>
#include <variant>
#include <vector>

namespace tiravel::server {

namespace {

// A statement for PostgreSQL alone (a PL/pgSQL function); SQLite's step goes without it.
struct PostgresOnly {
    std::string_view sql;
};
using Step = std::vector<std::variant<std::string_view, PostgresOnly>>;

// Written in the SQL that SQLite and PostgreSQL share, but for the PostgresOnly statements.
const std::array<Step, 9> kSteps = {
    Step{
        "CREATE TABLE players ("
        " player_id TEXT PRIMARY KEY,"
        " custom_id TEXT UNIQUE,"
        " email TEXT UNIQUE,"
        " password_hash TEXT,"
        " social_id TEXT UNIQUE,"
        " display_name TEXT,"
        " created_at BIGINT NOT NULL)",
        "CREATE TABLE user_data ("
        " player_id TEXT NOT NULL REFERENCES players(player_id),"
        " data_key TEXT NOT NULL,"
        " data_value TEXT NOT NULL,"
        " permission TEXT NOT NULL,"
        " updated_at BIGINT NOT NULL,"
        " PRIMARY KEY (player_id, data_key))",
        "CREATE TABLE friends ("
        " player_id TEXT NOT NULL REFERENCES players(player_id),"
        " friend_id TEXT NOT NULL REFERENCES players(player_id),"
        " added_at BIGINT NOT NULL,"
        " PRIMARY KEY (player_id, friend_id))",
        "CREATE TABLE recovery_tokens ("
        " token_id TEXT PRIMARY KEY,"
        " secret_digest TEXT NOT NULL,"
        " player_id TEXT NOT NULL REFERENCES players(player_id),"
        " expires_at BIGINT NOT NULL,"
        " used_at BIGINT)",
        "CREATE TABLE social_users ("
        " social_id TEXT PRIMARY KEY,"
        " name TEXT NOT NULL)",
        "CREATE TABLE social_friendships ("
        " social_id TEXT NOT NULL REFERENCES social_users(social_id),"
        " friend_social_id TEXT NOT NULL REFERENCES social_users(social_id),"
        " PRIMARY KEY (social_id, friend_social_id))",
        "CREATE TABLE social_tokens ("
        " token_id TEXT PRIMARY KEY,"
        " secret_digest TEXT NOT NULL,"
        " social_id TEXT NOT NULL REFERENCES social_users(social_id),"
        " expires_at BIGINT NOT NULL)",
        "CREATE TABLE social_game_requests ("
        " request_id TEXT PRIMARY KEY,"
        " sender_social_id TEXT NOT NULL,"
        " recipients TEXT NOT NULL,"
        " message TEXT NOT NULL,"
        " created_at BIGINT NOT NULL)",
        "CREATE TABLE social_shares ("
        " share_id TEXT PRIMARY KEY,"
        " sender_social_id TEXT NOT NULL,"
        " link TEXT NOT NULL,"
        " created_at BIGINT NOT NULL)",
    },
    // The economy: the ledger, once-only answers, daily allowances, staked matches and link bonuses.
    Step{
        "ALTER TABLE players ADD COLUMN economy_version BIGINT NOT NULL DEFAULT 0",
        "CREATE TABLE ledger ("
        " player_id TEXT NOT NULL REFERENCES players(player_id),"
        " seq BIGINT NOT NULL,"
        " data_key TEXT NOT NULL,"
        " delta BIGINT NOT NULL,"
        " balance BIGINT NOT NULL,"
        " reason TEXT NOT NULL,"
        " reference TEXT NOT NULL,"
        " created_at BIGINT NOT NULL)",
        "CREATE UNIQUE INDEX ledger_by_player ON ledger (player_id, seq)",
        "CREATE TABLE economy_operations ("
        " player_id TEXT NOT NULL REFERENCES players(player_id),"
        " operation TEXT NOT NULL,"
        " reference TEXT NOT NULL,"
        " answer TEXT NOT NULL,"
        " created_at BIGINT NOT NULL,"
        " PRIMARY KEY (player_id, operation, reference))",
        "CREATE TABLE daily_allowances ("
        " player_id TEXT NOT NULL REFERENCES players(player_id),"
        " kind TEXT NOT NULL,"
        " day BIGINT NOT NULL,"
        " used BIGINT NOT NULL,"
        " PRIMARY KEY (player_id, kind, day))",
        "CREATE TABLE matches ("
        " match_id TEXT PRIMARY KEY,"
        " room_name TEXT NOT NULL,"
        " game_type TEXT NOT NULL,"
        " seats BIGINT NOT NULL,"
        " stake BIGINT NOT NULL,"
        " state TEXT NOT NULL,"
        " version BIGINT NOT NULL DEFAULT 0,"
        " created_at BIGINT NOT NULL,"
        " updated_at BIGINT NOT NULL)",
        "CREATE TABLE match_players ("
        " match_id TEXT NOT NULL REFERENCES matches(match_id),"
        " player_id TEXT NOT NULL REFERENCES players(player_id),"
        " report TEXT,"
        " has_left BIGINT NOT NULL DEFAULT 0,"
        " PRIMARY KEY (match_id, player_id))",
        "CREATE TABLE link_bonuses ("
        " social_id TEXT PRIMARY KEY,"
        " player_id TEXT NOT NULL REFERENCES players(player_id))",
    },
    // The stand-in's identities get passwords (Argon2id hashes); one without a password cannot log in.
    Step{
        "ALTER TABLE social_users ADD COLUMN password_hash TEXT",
    },
    // The rewards paid once ever, whichever account claims them: the link bonuses move here, with the
    // invites and posts that were rewarded per account before.
    Step{
        "CREATE TABLE reward_claims ("
        " kind TEXT NOT NULL,"
        " reference TEXT NOT NULL,"
        " player_id TEXT NOT NULL REFERENCES players(player_id),"
        " PRIMARY KEY (kind, reference))",
        "INSERT INTO reward_claims (kind, reference, player_id)"
        " SELECT 'linkBonus', social_id, player_id FROM link_bonuses",
        "INSERT INTO reward_claims (kind, reference, player_id)"
        " SELECT operation, reference, MIN(player_id) FROM economy_operations"
        " WHERE operation IN ('inviteReward', 'sharePost') GROUP BY operation, reference",
        "DELETE FROM economy_operations WHERE operation = 'sharePost'",
        "DROP TABLE link_bonuses",
    },
    // Friends are listed in the order they were added; many are added within one millisecond, so each
    // gets its place in its player's list. Existing lists keep the order they were shown in.
    Step{
        "ALTER TABLE friends ADD COLUMN position BIGINT NOT NULL DEFAULT 0",
        "UPDATE friends SET position = (SELECT COUNT(*) FROM friends earlier"
        " WHERE earlier.player_id = friends.player_id AND (earlier.added_at < friends.added_at"
        " OR (earlier.added_at = friends.added_at AND earlier.friend_id <= friends.friend_id)))",
    },
    // A room match belongs to the server run that staked it; a run that is gone (stopped, or not seen for
    // a while) leaves its open matches to be refunded by the next run that looks.
    Step{
        "ALTER TABLE matches ADD COLUMN server_run TEXT NOT NULL DEFAULT ''",
        // Every run looks for lost matches every few seconds: among the open ones only.
        "CREATE INDEX open_matches_by_run ON matches (server_run) WHERE state = 'open'",
        "CREATE TABLE server_runs (run_id TEXT PRIMARY KEY, seen_at BIGINT NOT NULL)",
    },
    // The records of refereed matches: how each began and every event it sent, written as it goes, so
    // that a restarted server resumes the match. The dice's seed and what rebuilds the referee sit in a
    // table of their own that no record read touches.
    Step{
        "CREATE TABLE match_records ("
        " match_id TEXT PRIMARY KEY,"
        " room_name TEXT NOT NULL,"
        " epoch BIGINT NOT NULL,"
        " start TEXT NOT NULL,"
        " state TEXT NOT NULL,"
        " result TEXT,"
        " created_at BIGINT NOT NULL,"
        " updated_at BIGINT NOT NULL)",
        "CREATE INDEX match_records_by_state ON match_records (state, created_at)",
        "CREATE TABLE match_record_events ("
        " match_id TEXT NOT NULL REFERENCES match_records(match_id),"
        " n BIGINT NOT NULL,"
        " code BIGINT NOT NULL,"
        " content_kind TEXT NOT NULL,"
        " content TEXT NOT NULL,"
        " sender BIGINT NOT NULL,"
        " PRIMARY KEY (match_id, n))",
        "CREATE TABLE match_secrets ("
        " match_id TEXT PRIMARY KEY REFERENCES match_records(match_id),"
        " seed TEXT NOT NULL,"
        " referee_source TEXT NOT NULL)",
    },
    // Economy work begins with locks, and with reads that must follow them: one round trip each on
    // PostgreSQL. Each statement of a function takes a new snapshot, so what it reads after its lock
    // is what the work that held the lock before committed.
    Step{
        // Rows: ('locked') when the player exists, ('value', key, value)..., ('answer', answer).
        PostgresOnly{
            "CREATE FUNCTION economy_lock_player(locked_player TEXT, once_operation TEXT,"
            " once_reference TEXT) RETURNS TABLE (row_kind TEXT, row_key TEXT, row_value TEXT)"
            " LANGUAGE plpgsql AS $$"
            " BEGIN"
            "  UPDATE players SET economy_version = economy_version + 1 WHERE player_id = locked_player;"
            "  IF NOT FOUND THEN RETURN; END IF;"
            "  RETURN QUERY SELECT 'locked'::TEXT, NULL::TEXT, NULL::TEXT"
            "   UNION ALL SELECT 'value', data_key, data_value FROM user_data WHERE player_id = locked_player"
            "   UNION ALL SELECT 'answer', NULL, answer FROM economy_operations"
            "    WHERE player_id = locked_player AND operation = once_operation"
            "    AND reference = once_reference;"
            " END $$"},
        // Rows: the match's ('match', its columns...) when it exists, then ('player', id, report, has_left)
        // for each of its players, by id.
        PostgresOnly{
            "CREATE FUNCTION economy_lock_match(locked_match TEXT)"
            " RETURNS TABLE (row_kind TEXT, column1 TEXT, column2 TEXT, column3 TEXT, column4 TEXT,"
            " column5 TEXT, column6 TEXT, column7 TEXT)"
            " LANGUAGE plpgsql AS $$"
            " BEGIN"
            "  UPDATE matches SET version = version + 1 WHERE match_id = locked_match"
            "   RETURNING 'match', match_id, room_name, game_type, seats, stake, state, server_run"
            "   INTO row_kind, column1, column2, column3, column4, column5, column6, column7;"
            "  IF NOT FOUND THEN RETURN; END IF;"
            "  RETURN NEXT;"
            "  RETURN QUERY SELECT 'player'::TEXT, player_id, report, has_left::TEXT, NULL::TEXT, NULL::TEXT,"
            "   NULL::TEXT, NULL::TEXT FROM match_players WHERE match_id = locked_match ORDER BY player_id;"
            " END $$"},
    },
    // What the rebuilt referee of a restarted server takes beside the record's events: the nonces, which
    // rolls were super dice, who left. Server-only like the secret; at most one of a kind per actor at a
    // point of the record.
    Step{
        "CREATE TABLE match_record_inputs ("
        " match_id TEXT NOT NULL REFERENCES match_records(match_id),"
        " after_n BIGINT NOT NULL,"
        " kind TEXT NOT NULL,"
        " actor BIGINT NOT NULL,"
        " value TEXT NOT NULL,"
        " PRIMARY KEY (match_id, after_n, kind, actor))",
    },
};

// IF NOT EXISTS lets this run at the start of each pass, so that ReadVersion finds the table even
// in a new database.
void EnsureVersionTable(SqlTransaction& transaction) {
    transaction.Query("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
}

// MAX over an empty table still yields one row, holding NULL, so a new database counts as version
// 0. Each step adds a row instead of changing one, which is why the highest is read.
int ReadVersion(SqlTransaction& transaction) {
    const std::vector<SqlRow> rows = transaction.Query("SELECT MAX(version) FROM schema_version");
    return rows.empty() || !rows[0][0] ? 0 : std::stoi(*rows[0][0]);
}

}  // namespace

int Migrations::LatestVersion() {
    return static_cast<int>(kSteps.size());
}

// Takes a write transaction although it only reports, since the version table may have to be
// created first. The result leaves the lambda through the captured variable.
int Migrations::CurrentVersion(SqlDatabase& database) {
    int version = 0;
    database.Transact(TransactionMode::Write, [&](SqlTransaction& transaction) {
        EnsureVersionTable(transaction);
        version = ReadVersion(transaction);
    });
    return version;
}

void Migrations::Apply(SqlDatabase& database) {
    for (;;) {
        bool applied = false;
        database.Transact(TransactionMode::Write, [&](SqlTransaction& transaction) {
            if (!database.MigrationLockStatement().empty()) {
                transaction.Query(database.MigrationLockStatement());
            }
            EnsureVersionTable(transaction);
            const int version = ReadVersion(transaction);
            if (version >= LatestVersion()) {
                return;
            }
            for (const auto& statement : kSteps[static_cast<std::size_t>(version)]) {
                if (const auto* shared = std::get_if<std::string_view>(&statement)) {
                    transaction.Query(*shared);
                } else if (database.Engine() == SqlEngine::Postgres) {
                    transaction.Query(std::get<PostgresOnly>(statement).sql);
                }
            }
            transaction.Query("INSERT INTO schema_version (version) VALUES ($1)",
                              {std::int64_t{version + 1}});
            spdlog::info("database schema migrated to version {}", version + 1);
            applied = true;
        });
        if (!applied) {
            return;
        }
    }
}

}  // namespace tiravel::server
