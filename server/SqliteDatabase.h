#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "server/ConnectionPool.h"
#include "server/SqlDatabase.h"

namespace tiravel::server {

class SqliteConnection;

// One SQLite file in WAL mode with synchronous=FULL, so a committed transaction is on disk before the
// call returns. Writers take the write lock at BEGIN (IMMEDIATE) and wait for each other.
class SqliteDatabase final : public SqlDatabase {
  public:
    SqliteDatabase(const std::filesystem::path& file, std::size_t connections);
    ~SqliteDatabase() override;

    void Transact(TransactionMode mode, const std::function<void(SqlTransaction&)>& work) override;
    std::string_view MigrationLockStatement() const override { return {}; }

  private:
    ConnectionPool<SqliteConnection> pool;
    // SQLite admits one writer at a time; waiting here queues writers at once instead of leaving them
    // to SQLite's sleeping busy handler. The busy handler still covers other processes.
    std::mutex writeMutex;
};

}  // namespace tiravel::server
