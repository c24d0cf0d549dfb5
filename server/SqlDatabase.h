#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tiravel::server {

// A statement parameter. Statements are written once for both engines with $1, $2... placeholders.
using SqlValue = std::variant<std::int64_t, std::string>;
// One result row; a NULL column is an empty optional. Numbers come back as their decimal text.
using SqlRow = std::vector<std::optional<std::string>>;

class SqlTransaction {
  public:
    virtual ~SqlTransaction() = default;
    virtual std::vector<SqlRow> Query(std::string_view sql, const std::vector<SqlValue>& params = {}) = 0;
};

enum class TransactionMode { Read, Write };

// Where the engines differ beyond their shared SQL: PostgreSQL writes several tables in one statement
// (WITH ... INSERT) and runs the PL/pgSQL functions that save round trips.
enum class SqlEngine { Sqlite, Postgres };

// One SQL engine behind a pool of connections. Transact runs `work` in one transaction on a free
// connection, commits when it returns and rolls back when it throws. `work` may run a second time
// when the first run's connection broke before its commit, so it keeps no effect outside the
// transaction but its result. Thread-safe.
class SqlDatabase {
  public:
    virtual ~SqlDatabase() = default;
    virtual void Transact(TransactionMode mode, const std::function<void(SqlTransaction&)>& work) = 0;
    // A statement that makes concurrent migrations of one database wait for each other, if the engine
    // needs one inside the transaction.
    virtual std::string_view MigrationLockStatement() const = 0;
    virtual SqlEngine Engine() const = 0;
};

}  // namespace tiravel::server
