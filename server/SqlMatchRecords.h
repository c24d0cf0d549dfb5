#pragma once

#include "server/MatchRecords.h"
#include "server/SqlDatabase.h"

namespace tiravel::server {

// Match records on any SqlDatabase: the same statements run on SQLite and PostgreSQL.
class SqlMatchRecords final : public MatchRecords {
  public:
    explicit SqlMatchRecords(SqlDatabase& database) : database(database) {}

    std::vector<std::optional<std::string>> Write(const std::vector<MatchRecordBatch>& batches,
                                                  std::int64_t nowMilliseconds) override;

    std::optional<RecordedMatch> Load(const std::string& matchId) override;
    std::optional<MatchSecret> LoadSecret(const std::string& matchId) override;
    std::vector<std::string> OpenMatches() override;

  private:
    SqlDatabase& database;
};

}  // namespace tiravel::server
