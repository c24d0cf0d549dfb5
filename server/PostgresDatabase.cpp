#include "server/PostgresDatabase.h"

#include <spdlog/spdlog.h>

#include <pqxx/pqxx>
#include <unordered_map>
#include <utility>

#include "server/Database.h"

namespace tiravel::server {

// One pool slot: a connection and the statements prepared on it. Statements are prepared on first use
// and run by name afterwards, so the server parses and plans each once per connection.
class PostgresConnection {
  public:
    explicit PostgresConnection(std::string url) : url(std::move(url)) { Reopen(); }

    pqxx::connection& Connection() { return *connection; }

    // The names belong to the connection they were prepared on: they go only once a new one is open
    // (a server still away leaves the old connection, and its names, in place).
    void Reopen() {
        connection = std::make_unique<pqxx::connection>(url);
        statements.clear();
    }

    const std::string& StatementName(std::string_view sql) {
        std::string key(sql);
        if (const auto found = statements.find(key); found != statements.end()) {
            return found->second;
        }
        std::string name = "s" + std::to_string(statements.size());
        connection->prepare(name, key);
        return statements.emplace(std::move(key), std::move(name)).first->second;
    }

  private:
    std::string url;
    std::unique_ptr<pqxx::connection> connection;
    std::unordered_map<std::string, std::string> statements;
};

namespace {

// SQLSTATE codes of faults the operator mends: a full disk, and a database that accepts no writes
// (default_transaction_read_only, or a standby).
constexpr std::string_view kDiskFull = "53100";
constexpr std::string_view kReadOnlyTransaction = "25006";

class PostgresTransaction final : public SqlTransaction {
  public:
    PostgresTransaction(PostgresConnection& connection, pqxx::transaction_base& transaction)
        : connection(connection), transaction(transaction) {}

    std::vector<SqlRow> Query(std::string_view sql, const std::vector<SqlValue>& params) override {
        std::vector<std::string> texts;
        texts.reserve(params.size());
        for (const SqlValue& param : params) {
            texts.push_back(std::holds_alternative<std::int64_t>(param)
                                ? std::to_string(std::get<std::int64_t>(param))
                                : std::get<std::string>(param));
        }
        const pqxx::result result = Execute(sql, texts);
        std::vector<SqlRow> rows;
        rows.reserve(result.size());
        for (const auto& resultRow : result) {
            SqlRow row;
            row.reserve(resultRow.size());
            for (const auto& field : resultRow) {
                row.push_back(field.is_null() ? std::nullopt : std::optional<std::string>(field.c_str()));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

  private:
    pqxx::result Execute(std::string_view sql, const std::vector<std::string>& params) {
        try {
            return transaction.exec_prepared(connection.StatementName(sql),
                                             pqxx::prepare::make_dynamic_params(params));
        } catch (const pqxx::sql_error& error) {
            if (error.sqlstate() == kDiskFull) {
                throw StorageUnavailable("PostgreSQL", StorageFault::DiskFull, error.what());
            }
            if (error.sqlstate() == kReadOnlyTransaction) {
                throw StorageUnavailable("PostgreSQL", StorageFault::ReadOnly, error.what());
            }
            throw;
        }
    }

    PostgresConnection& connection;
    pqxx::transaction_base& transaction;
};

void RunOn(PostgresConnection& connection, TransactionMode mode,
           const std::function<void(SqlTransaction&)>& work) {
    if (mode == TransactionMode::Read) {
        // At READ COMMITTED every statement sees its own snapshot, in a transaction or not: a read
        // saves the BEGIN and COMMIT round trips.
        pqxx::nontransaction reading(connection.Connection());
        PostgresTransaction adapter(connection, reading);
        work(adapter);
        return;
    }
    pqxx::work transaction(connection.Connection());
    PostgresTransaction adapter(connection, transaction);
    work(adapter);
    transaction.commit();
}

}  // namespace

// The factory reads the member url, not the parameter, which has been moved from. The member must
// stay declared before pool so that it is ready when the pool is built.
PostgresDatabase::PostgresDatabase(std::string url, std::size_t connections)
    : url(std::move(url)),
      pool(connections, [this] { return std::make_unique<PostgresConnection>(this->url); }) {}

PostgresDatabase::~PostgresDatabase() = default;

void PostgresDatabase::Transact(TransactionMode mode, const std::function<void(SqlTransaction&)>& work) {
    pool.With([&](PostgresConnection& connection) {
        try {
            RunOn(connection, mode, work);
        } catch (const pqxx::broken_connection& error) {
            // The server dropped the connection (a restart, an administrator) while it sat in the pool.
            // Nothing of the work was committed (an interrupted commit is an in_doubt_error instead),
            // so it runs once more on a new connection.
            spdlog::warn("PostgreSQL connection lost ({}); reconnecting", error.what());
            connection.Reopen();
            RunOn(connection, mode, work);
        }
    });
}

std::string_view PostgresDatabase::MigrationLockStatement() const {
    // Any constant key works; all server processes of one database use the same one.
    return "SELECT pg_advisory_xact_lock(7350)";
}

}  // namespace tiravel::server
