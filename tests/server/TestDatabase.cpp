#include "tests/server/TestDatabase.h"

#include <cstdlib>
#include <pqxx/pqxx>

#include "server/Secrets.h"

namespace tiravel::server::testing {

namespace {

std::string PostgresAdminUrl() {
    const char* url = std::getenv("TIRAVEL_TEST_POSTGRES_URL");
    return url == nullptr ? std::string{} : std::string(url);
}

// Replaces the database name (the last path segment) of a postgresql:// URL.
std::string WithDatabaseName(const std::string& url, const std::string& name) {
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

void TestDatabase::DropInUse() {
    RunAdminStatement("DROP DATABASE " + postgresName + " WITH (FORCE)");
}

TestDatabase::~TestDatabase() {
    if (!postgresName.empty()) {
        try {
            RunAdminStatement("DROP DATABASE IF EXISTS " + postgresName + " WITH (FORCE)");
        } catch (const std::exception&) {
            // A database left behind dies with the throwaway cluster.
        }
    }
}

}  // namespace tiravel::server::testing
