#pragma once

#include <memory>

#include "server/Metrics.h"
#include "server/SqlDatabase.h"

namespace tiravel::server {

// Times every transaction of the database it wraps, commit included, into the "read" or "write"
// series of the database latency.
class TimedDatabase final : public SqlDatabase {
  public:
    explicit TimedDatabase(std::unique_ptr<SqlDatabase> database)
        : database(std::move(database)),
          reads(Metrics().databaseLatency.For("read")),
          writes(Metrics().databaseLatency.For("write")) {}

    void Transact(TransactionMode mode, const std::function<void(SqlTransaction&)>& work) override {
        const LatencyTimer timer(mode == TransactionMode::Read ? reads : writes);
        database->Transact(mode, work);
    }

    std::string_view MigrationLockStatement() const override { return database->MigrationLockStatement(); }
    SqlEngine Engine() const override { return database->Engine(); }

  private:
    std::unique_ptr<SqlDatabase> database;
    LatencyHistogram& reads;
    LatencyHistogram& writes;
};

}  // namespace tiravel::server
