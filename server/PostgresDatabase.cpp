/*
 * Runs units of work as PostgreSQL transactions on pooled connections. Transact borrows a
 * connection, wraps its libpqxx transaction in an adapter with the SqlTransaction interface,
 * passes that to the caller's function and commits when the function returns.
 */
#include "server/PostgresDatabase.h"

#include <pqxx/pqxx>
#include <utility>

namespace tiravel::server {

// Keeps the URL beside the connection so that it can connect again. The constructor connects at
// once and throws when that fails.
class PostgresConnection {
  public:
    explicit PostgresConnection(const std::string& url)
        : url(url), connection(std::make_unique<pqxx::connection>(url)) {}

    pqxx::connection& Open() {
        if (!connection->is_open()) {
            connection = std::make_unique<pqxx::connection>(url);
        }
        return *connection;
    }

  private:
    std::string url;
    std::unique_ptr<pqxx::connection> connection;
};

namespace {

class PostgresTransaction final : public SqlTransaction {
  public:
    explicit PostgresTransaction(pqxx::transaction_base& transaction) : transaction(transaction) {}

    std::vector<SqlRow> Query(std::string_view sql, const std::vector<SqlValue>& params) override {
        std::vector<std::string> texts;
        texts.reserve(params.size());
        for (const SqlValue& param : params) {
            // Parameters travel as text, and the server takes their types from the statement: the
            // integer 5 is sent as "5".
            texts.push_back(std::holds_alternative<std::int64_t>(param)
                                ? std::to_string(std::get<std::int64_t>(param))
                                : std::get<std::string>(param));
        }
        pqxx::result result =
            transaction.exec_params(std::string(sql), pqxx::prepare::make_dynamic_params(texts));
        std::vector<SqlRow> rows;
        rows.reserve(result.size());
        for (const auto& resultRow : result) {
            SqlRow row;
            for (const auto& field : resultRow) {
                // NULL needs its own test, since c_str() gives an empty string for it too. The
                // text is copied because it belongs to the result, which ends with this call.
                row.push_back(field.is_null() ? std::nullopt : std::optional<std::string>(field.c_str()));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

  private:
    pqxx::transaction_base& transaction;
};

}  // namespace

// The factory reads the member url, not the parameter, which has been moved from. The member must
// stay declared before pool so that it is ready when the pool is built.
PostgresDatabase::PostgresDatabase(std::string url, std::size_t connections)
    : url(std::move(url)),
      pool(connections, [this] { return std::make_unique<PostgresConnection>(this->url); }) {}

PostgresDatabase::~PostgresDatabase() = default;

// The mode makes no difference here. If work throws, commit is not reached and the destructor of
// pqxx::work rolls back.
void PostgresDatabase::Transact(TransactionMode, const std::function<void(SqlTransaction&)>& work) {
    pool.With([&](PostgresConnection& connection) {
        pqxx::work transaction(connection.Open());
        PostgresTransaction adapter(transaction);
        work(adapter);
        transaction.commit();
    });
}

std::string_view PostgresDatabase::MigrationLockStatement() const {
    // Any constant key works; all server processes of one database use the same one.
    return "SELECT pg_advisory_xact_lock(7350)";
}

}  // namespace tiravel::server
