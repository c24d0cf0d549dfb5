#pragma once

#include <memory>
#include <string>

#include "server/ConnectionPool.h"
#include "server/SqlDatabase.h"

namespace tiravel::server {

class PostgresConnection;

// A PostgreSQL database reached through libpqxx, one connection per pool slot. A request that meets a
// connection the server dropped opens a new one and runs once more on it.
class PostgresDatabase final : public SqlDatabase {
  public:
    PostgresDatabase(std::string url, std::size_t connections);
    ~PostgresDatabase() override;

    void Transact(TransactionMode mode, const std::function<void(SqlTransaction&)>& work) override;
    std::string_view MigrationLockStatement() const override;
    SqlEngine Engine() const override { return SqlEngine::Postgres; }

  private:
    std::string url;
    ConnectionPool<PostgresConnection> pool;
};

}  // namespace tiravel::server
