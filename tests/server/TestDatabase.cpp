/*
 * Creates and removes the databases that tests run on, and disturbs the PostgreSQL ones on
 * request. SQLite needs only a file in a temporary directory; for PostgreSQL each statement goes
 * over a short-lived connection to the server named in the environment. The random database name
 * set by the constructor is what the other methods act on, and it stays empty for SQLite, so the
 * destructor then has nothing to drop.
 */
#include "tests/server/TestDatabase.h"

#include <chrono>
#include <cstdlib>
#include <pqxx/pqxx>
#include <thread>

#include "server/Secrets.h"

namespace tiravel::server::testing {

namespace {

std::string PostgresAdminUrl() {
    const char* url = std::getenv("TIRAVEL_TEST_POSTGRES_URL");
    return url == nullptr ? std::string{} : std::string(url);
}

// Replaces the database name (the last path segment) of a postgresql:// URL.
std::string WithDatabaseName(const std::string& url, const std::string& name) {
    // Without a query find gives npos, which is cut to the length so that the substr calls below
    // stay in range.
    const std::size_t queryStart = std::min(url.find('?'), url.size());
    const std::size_t schemeEnd = url.find("://") + 3;
    const std::size_t slash = url.find('/', schemeEnd);
    if (slash == std::string::npos || slash > queryStart) {
        return url.substr(0, queryStart) + "/" + name + url.substr(queryStart);
    }
    return url.substr(0, slash + 1) + name + url.substr(queryStart);
}

void RunAdminStatement(const std::string& statement) {
    pqxx::connection connection(PostgresAdminUrl());
    // PostgreSQL refuses CREATE DATABASE and DROP DATABASE inside a transaction block.
    pqxx::nontransaction work(connection);
    work.exec(statement);
}

}  // namespace

TemporaryDirectory::TemporaryDirectory()
    : path(std::filesystem::temp_directory_path() / ("tiravel-server-test-" + Secrets::RandomHex(8))) {
    std::filesystem::create_directories(path);
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    // The overload with an error code does not throw on a failed removal, which a destructor must
    // not do.
    std::filesystem::remove_all(path, ignored);
}

bool TestDatabase::Available(const std::string& kind) {
    return kind == "sqlite" || !PostgresAdminUrl().empty();
}

bool TestDatabase::MustRunEverywhere() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

TestDatabase::TestDatabase(const std::string& kind) : kind(kind) {
    if (kind == "sqlite") {
        directory = std::make_unique<TemporaryDirectory>();
        url = "sqlite:" + (directory->Path() / "test.db").string();
        return;
    }
    postgresName = "tiravel_test_" + Secrets::RandomHex(8);
    RunAdminStatement("CREATE DATABASE " + postgresName);
    url = WithDatabaseName(PostgresAdminUrl(), postgresName);
}

void TestDatabase::DropConnections() {
    pqxx::connection connection(PostgresAdminUrl());
    // Outside a transaction each count below sees fresh activity; within one, PostgreSQL would
    // keep showing its first snapshot.
    pqxx::nontransaction work(connection);
    const std::string ofThisDatabase = " FROM pg_stat_activity WHERE datname = " + work.quote(postgresName);
    work.exec("SELECT pg_terminate_backend(pid)" + ofThisDatabase);
    // A terminated backend takes a moment to exit; a bounded wait keeps a stuck one from hanging the test.
    for (int attempt = 0; attempt < 500; ++attempt) {
        // This session is on the administrator's database, so it never counts itself. The wait
        // ends after about five seconds.
        if (work.exec("SELECT COUNT(*)" + ofThisDatabase)[0][0].as<long>() == 0) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("the database's sessions did not end");
}

void TestDatabase::AllowConnections(bool allowed) {
    RunAdminStatement("ALTER DATABASE " + postgresName + " WITH ALLOW_CONNECTIONS " +
                      (allowed ? "true" : "false"));
}

void TestDatabase::MakeReadOnly() {
    RunAdminStatement("ALTER DATABASE " + postgresName + " SET default_transaction_read_only = on");
}

void TestDatabase::DropInUse() {
    RunAdminStatement("DROP DATABASE " + postgresName + " WITH (FORCE)");
}

TestDatabase::~TestDatabase() {
    if (!postgresName.empty()) {
        try {
            // The database may already be gone after DropInUse(), and sessions still open on it
            // would otherwise block the drop.
            RunAdminStatement("DROP DATABASE IF EXISTS " + postgresName + " WITH (FORCE)");
        } catch (const std::exception&) {
            // A database left behind dies with the throwaway cluster.
        }
    }
}

}  // namespace tiravel::server::testing
