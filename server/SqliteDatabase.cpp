/*
 * Runs transactions on a pool of SQLite connections, with reads and writes on separate paths. A
 * read runs on the caller's thread in its own transaction. A write is queued, and one waiting
 * thread commits the whole queue in a single transaction while the others sleep until it is done.
 * The queue and the `committing` flag are guarded by queueMutex, which is released during the
 * commit itself so that new writes can gather for the next batch. Failures inside a batch are
 * stored per write and rethrown on the thread that asked for it.
 */
#include "server/SqliteDatabase.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "server/Database.h"

namespace tiravel::server {

namespace {

// How long a statement waits for a lock held by another connection before it fails as busy: 10
// seconds.
constexpr int kBusyTimeoutMilliseconds = 10000;

// Statements are written with PostgreSQL's $N placeholders; ?N is SQLite's positional equivalent.
std::string ToSqlitePlaceholders(std::string_view sql) {
    std::string converted(sql);
    // Replaces every dollar sign, even inside a literal, so text containing one must be passed as
    // a parameter. The number is kept: "a = $1 AND b <> $1" becomes "a = ?1 AND b <> ?1" and still
    // takes one value.
    for (char& c : converted) {
        if (c == '$') {
            c = '?';
        }
    }
    return converted;
}

}  // namespace

// One connection with its cache of prepared statements. It is opened with NOMUTEX, which turns off
// SQLite's own locking, so only one thread may use it at a time.
class SqliteConnection : public SqlTransaction {
  public:
    explicit SqliteConnection(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails, and a null one when it
            // has no memory for it. The message belongs to the handle, so it is copied before the
            // close.
            std::string message = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            throw std::runtime_error("cannot open SQLite database " + file.string() + ": " + message);
        }
        // SQLite may open a write-protected file read-only and still report success, so this is
        // checked here instead of surfacing at the first write.
        if (sqlite3_db_readonly(db, "main") == 1) {
            sqlite3_close(db);
            throw std::runtime_error("cannot write the SQLite database " + file.string() +
                                     ": the file is read-only");
        }
        sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
        Execute("PRAGMA journal_mode=WAL");
        Execute("PRAGMA synchronous=FULL");
        Execute("PRAGMA foreign_keys=ON");
    }

    ~SqliteConnection() override {
        // sqlite3_close refuses to close a connection that still has unfinalized statements.
        for (auto& [sql, statement] : statements) {
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
    }

    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void Execute(const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            Fail(sql);
        }
    }

    bool InTransaction() const { return sqlite3_get_autocommit(db) == 0; }

    // After a failure SQLite may have rolled the transaction back itself (a full disk does).
    void RollBackIfOpen() {
        if (InTransaction()) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }

    std::vector<SqlRow> Query(std::string_view sql, const std::vector<SqlValue>& params) override {
        sqlite3_stmt* statement = Prepared(sql);
        // A cached statement still carries the state and values of its last run. Clearing the
        // bindings makes a parameter that is not supplied NULL instead of an old value.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        Bind(statement, params);
        std::vector<SqlRow> rows;
        for (;;) {
            int step = sqlite3_step(statement);
            if (step == SQLITE_DONE) {
                break;
            }
            if (step != SQLITE_ROW) {
                sqlite3_reset(statement);
                Fail(sql);
            }
            rows.push_back(ReadRow(statement));
        }
        sqlite3_reset(statement);
        return rows;
    }

  private:
    // Statements are cached by their text for the life of the connection. Values belong in
    // parameters, since each different text would add another entry.
    sqlite3_stmt* Prepared(std::string_view sql) {
        std::string key(sql);
        if (auto found = statements.find(key); found != statements.end()) {
            return found->second;
        }
        sqlite3_stmt* statement = nullptr;
        std::string converted = ToSqlitePlaceholders(sql);
        if (sqlite3_prepare_v2(db, converted.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            Fail(sql);
        }
        statements.emplace(std::move(key), statement);
        return statement;
    }

    static void Bind(sqlite3_stmt* statement, const std::vector<SqlValue>& params) {
        for (std::size_t i = 0; i < params.size(); ++i) {
            // SQLite counts parameters from 1, so params[0] is bound to ?1.
            const int index = static_cast<int>(i) + 1;
            if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
                sqlite3_bind_int64(statement, index, *number);
            } else {
                const auto& text = std::get<std::string>(params[i]);
                // SQLITE_TRANSIENT makes SQLite copy the text, because the cached statement keeps
                // its bindings after `params` is gone.
                sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                                  SQLITE_TRANSIENT);
            }
        }
    }

    static SqlRow ReadRow(sqlite3_stmt* statement) {
        SqlRow row;
        const int columns = sqlite3_column_count(statement);
        for (int column = 0; column < columns; ++column) {
            if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
                row.emplace_back();
                continue;
            }
            // Fetching the text first converts numbers to text, so the byte count below is that of
            // the converted form. The row takes a copy because the pointer is valid only until the
            // next step.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            row.emplace_back(
                std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
        }
        return row;
    }

    // A full disk and a read-only database are the operator's to mend: logged as such, and named to the
    // client, who can do nothing but try later. Anything else is the server's fault.
    [[noreturn]] void Fail(std::string_view sql) const {
        const std::string cause = std::string(sqlite3_errmsg(db)) + " in: " + std::string(sql);
        if (sqlite3_errcode(db) == SQLITE_FULL) {
            throw StorageUnavailable("SQLite", StorageFault::DiskFull, cause);
        }
        if (sqlite3_errcode(db) == SQLITE_READONLY) {
            throw StorageUnavailable("SQLite", StorageFault::ReadOnly, cause);
        }
        throw std::runtime_error("SQLite: " + cause);
    }

    sqlite3* db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements;
};

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file, std::size_t connections)
    : pool(connections, [&file] { return std::make_unique<SqliteConnection>(file); }) {}

// Defined here because destroying the pool needs the complete SqliteConnection, which the header
// only declares.
SqliteDatabase::~SqliteDatabase() = default;

void SqliteDatabase::Transact(TransactionMode mode, const std::function<void(SqlTransaction&)>& work) {
    if (mode == TransactionMode::Write) {
        Write(work);
        return;
    }
    pool.With([&](SqliteConnection& connection) {
        // A plain BEGIN takes no write lock. In WAL mode the first query fixes a snapshot, so
        // later queries in the same work see the same state even if a batch commits in between.
        connection.Execute("BEGIN");
        try {
            work(connection);
            connection.Execute("COMMIT");
        } catch (...) {
            connection.RollBackIfOpen();
            throw;
        }
    });
}

void SqliteDatabase::Write(const std::function<void(SqlTransaction&)>& work) {
    // Lives on this thread's stack while the queue points to it, which holds because the loop ends
    // only once `done` is set. If A commits alone while B and C arrive, whichever of them wakes
    // first commits both, and the other finds its write done.
    QueuedWrite mine{&work, nullptr, false};
    std::unique_lock lock(queueMutex);
    queuedWrites.push_back(&mine);
    while (!mine.done) {
        if (committing) {
            batchCommitted.wait(lock);
            continue;
        }
        // Nobody is committing: this thread commits everything queued, its own write included.
        committing = true;
        const std::vector<QueuedWrite*> batch = std::exchange(queuedWrites, {});
        lock.unlock();
        CommitBatch(batch);
        lock.lock();
        // Marked under the lock, since the waiting threads read `done` under it. Once the lock is
        // released their owners may return and destroy these entries, so the batch must not be
        // touched after that.
        for (QueuedWrite* write : batch) {
            write->done = true;
        }
        committing = false;
        batchCommitted.notify_all();
    }
    if (mine.failure) {
        std::rethrow_exception(mine.failure);
    }
}

// Lets no exception out, because Write relies on it returning: otherwise `committing` would stay
// true and the waiting threads would never wake. Writes run in queue order on one connection, so
// each sees the changes of those before it.
void SqliteDatabase::CommitBatch(const std::vector<QueuedWrite*>& batch) {
    try {
        pool.With([&](SqliteConnection& connection) {
            // IMMEDIATE takes the write lock at the start, so the batch cannot fail halfway when
            // moving from reading to writing.
            connection.Execute("BEGIN IMMEDIATE");
            try {
                for (QueuedWrite* write : batch) {
                    connection.Execute("SAVEPOINT queued_write");
                    try {
                        (*write->work)(connection);
                        connection.Execute("RELEASE queued_write");
                    } catch (...) {
                        if (!connection.InTransaction()) {
                            throw;  // SQLite rolled the whole batch back
                        }
                        write->failure = std::current_exception();
                        // ROLLBACK TO undoes the changes but leaves the savepoint open, so it is
                        // released as well. If B throws in a batch of A, B and C, then A and C are
                        // still committed and only B's caller gets the exception.
                        connection.Execute("ROLLBACK TO queued_write");
                        connection.Execute("RELEASE queued_write");
                    }
                }
                connection.Execute("COMMIT");
            } catch (...) {
                connection.RollBackIfOpen();
                throw;
            }
        });
    } catch (...) {
        // Nothing of the batch is stored: every write in it fails.
        for (QueuedWrite* write : batch) {
            write->failure = std::current_exception();
        }
    }
}

}  // namespace tiravel::server
