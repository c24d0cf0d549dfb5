#pragma once

#include <map>
#include <utility>

#include "server/SqlDatabase.h"
#include "server/Storage.h"

namespace tiravel::server {

// The economy's statements, the same on SQLite and PostgreSQL, inside one SqlTransaction.
//
// Each statement is a round trip to the database, so the transaction holds back what it can: a
// player's values and a match's players are read at their first use and kept, and the new values,
// ledger rows and answers are written by Flush, one statement for each table.
class SqlEconomyTransaction final : public EconomyTransaction {
  public:
    SqlEconomyTransaction(SqlTransaction& transaction, std::int64_t nowMilliseconds, SqlEngine engine)
        : sql(transaction), now(nowMilliseconds), engine(engine) {}

    void LockPlayers(std::vector<std::string> playerIds) override;
    std::optional<std::string> LockPlayerAndFindAnswer(const std::string& playerId,
                                                       std::string_view operation,
                                                       const std::string& reference) override;
    std::optional<std::string> Value(const std::string& playerId, std::string_view key) override;
    std::int64_t Amount(const std::string& playerId, std::string_view key) override;
    std::int64_t Add(const LedgerRow& row) override;
    void Set(const std::string& playerId, std::string_view key, const std::string& value) override;
    void Record(const LedgerRow& row, std::int64_t balance) override;

    std::optional<std::string> FindAnswer(const std::string& playerId, std::string_view operation,
                                          const std::string& reference) override;
    void StoreAnswer(const std::string& playerId, std::string_view operation, const std::string& reference,
                     const std::string& answer) override;
    // Returns the part of wanted that was granted, from 0 up to wanted.
    std::int64_t UseAllowance(const std::string& playerId, std::string_view kind, std::int64_t day,
                              std::int64_t wanted, std::int64_t limit) override;

    MatchRecord CreateMatch(const MatchRecord& match) override;
    std::optional<MatchRecord> LockMatch(const std::string& matchId) override;
    std::vector<MatchPlayerRecord> MatchPlayers(const std::string& matchId) override;
    void AddMatchPlayer(const std::string& matchId, const std::string& playerId) override;
    void SetReport(const std::string& matchId, const std::string& playerId,
                   const std::string& report) override;
    bool MarkLeft(const std::string& matchId, const std::string& playerId) override;
    void SetMatchState(const std::string& matchId, const std::string& state) override;
    void MarkRunSeen(const std::string& runId) override;
    void ForgetRun(const std::string& runId) override;
    std::vector<std::string> OrphanedRoomMatches(std::int64_t seenBefore) override;

    std::optional<std::string> LinkedSocialId(const std::string& playerId) override;
    bool ClaimReward(std::string_view kind, const std::string& reference,
                     const std::string& playerId) override;
    std::optional<GameRequestRecord> FindGameRequest(const std::string& requestId) override;
    std::optional<std::string> ShareSender(const std::string& shareId) override;

    // Writes what the work held back, in one round trip where the engine allows; call it once the work
    // has returned, before the commit.
    void Flush();

  private:
    using PlayerKey = std::pair<std::string, std::string>;
    struct PendingRow {
        LedgerRow row;
        std::int64_t balance;
    };
    struct PendingAnswer {
        std::string playerId;
        std::string operation;
        std::string reference;
        std::string answer;
    };

    const std::map<std::string, std::string, std::less<>>& StoredValues(const std::string& playerId);
    // Reads the player's values, as StoredValues, and the stored answer in one statement.
    std::optional<std::string> ReadValuesAndAnswer(const std::string& playerId, std::string_view operation,
                                                   const std::string& reference);
    // LockMatch on PostgreSQL: the match's lock and its players in one call, the players kept.
    std::optional<MatchRecord> LockMatchWithPlayers(const std::string& matchId);
    // On PostgreSQL: the player's lock, values and the stored answer of (operation, reference), if any,
    // in one call.
    std::optional<std::string> LockPlayerAndReadValues(const std::string& playerId,
                                                       std::string_view operation,
                                                       const std::string& reference);
    // The player's record in the match's players read so far, to keep it in step with changes.
    MatchPlayerRecord* KnownMatchPlayer(const std::string& matchId, const std::string& playerId);
    // A write held back for the flush, its parameters numbered after those of the writes before it.
    struct PendingStatement {
        std::string sql;
        std::vector<SqlValue> params;
    };
    std::optional<PendingStatement> ValuesStatement(std::size_t parametersBefore) const;
    std::optional<PendingStatement> LedgerStatement(std::size_t parametersBefore) const;
    std::optional<PendingStatement> AnswersStatement(std::size_t parametersBefore) const;
    // The writes as one: WITH w0 AS (first), w1 AS (second)... last.
    static PendingStatement Combined(std::vector<PendingStatement> statements);

    SqlTransaction& sql;
    const std::int64_t now;
    const SqlEngine engine;
    // What the database held for each player read so far; a player's lock reads it again.
    std::map<std::string, std::map<std::string, std::string, std::less<>>> storedValues;
    std::map<std::string, std::vector<MatchPlayerRecord>> matchPlayers;
    std::map<PlayerKey, std::string> pendingValues;
    std::vector<PendingRow> pendingLedger;
    std::vector<PendingAnswer> pendingAnswers;
};

}  // namespace tiravel::server
