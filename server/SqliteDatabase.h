#pragma once

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "server/ConnectionPool.h"
#include "server/SqlDatabase.h"

namespace tiravel::server {

class SqliteConnection;

// One SQLite file in WAL mode with synchronous=FULL, so a committed transaction is on disk before the
// call returns.
//
// SQLite admits one writer at a time and every commit waits for the disk. Writers therefore queue
// here, and whichever finds no commit running runs every queued write in one SQLite transaction
// (group commit), each inside its own savepoint: a write that throws is rolled back alone, and every
// writer returns only once the shared commit is on disk.
class SqliteDatabase final : public SqlDatabase {
  public:
    SqliteDatabase(const std::filesystem::path& file, std::size_t connections);
    ~SqliteDatabase() override;

    void Transact(TransactionMode mode, const std::function<void(SqlTransaction&)>& work) override;
    std::string_view MigrationLockStatement() const override { return {}; }
    SqlEngine Engine() const override { return SqlEngine::Sqlite; }

  private:
    struct QueuedWrite {
        const std::function<void(SqlTransaction&)>* work;
        std::exception_ptr failure;
        bool done = false;
    };

    void Write(const std::function<void(SqlTransaction&)>& work);
    void CommitBatch(const std::vector<QueuedWrite*>& batch);

    ConnectionPool<SqliteConnection> pool;
    std::mutex queueMutex;
    std::condition_variable batchCommitted;
    std::vector<QueuedWrite*> queuedWrites;
    bool committing = false;
};

}  // namespace tiravel::server
