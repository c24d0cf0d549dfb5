#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace tiravel::server::testing {

// A temporary directory, removed with everything in it.
class TemporaryDirectory {
  public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::filesystem::path& Path() const { return path; }

  private:
    std::filesystem::path path;
};

// An empty database of one kind for one test: a SQLite file in a temporary directory, or a fresh
// database on the PostgreSQL server named by TIRAVEL_TEST_POSTGRES_URL, dropped afterwards.
class TestDatabase {
  public:
    explicit TestDatabase(const std::string& kind);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const std::string& Url() const { return url; }
    // The SQLite file's folder; empty on PostgreSQL.
    std::filesystem::path Directory() const {
        return directory ? directory->Path() : std::filesystem::path();
    }
    // PostgreSQL: ends every other session on the database, as a restart of the server would, and
    // returns once they are gone.
    void DropConnections();
    // PostgreSQL: refuses new sessions until allowed again, as a server that is down does.
    void AllowConnections(bool allowed);
    // PostgreSQL: new sessions on the database accept no writes, as on a standby.
    void MakeReadOnly();
    // Takes a PostgreSQL database away under the servers using it: dropped, their connections cut.
    void DropInUse();

    // Whether tests of `kind` can run here. PostgreSQL needs TIRAVEL_TEST_POSTGRES_URL.
    static bool Available(const std::string& kind);
    // In CI (CI=true) a missing database is a failure, elsewhere a reason to skip.
    static bool MustRunEverywhere();

  private:
    std::string kind;
    std::string url;
    std::string postgresName;
    std::unique_ptr<TemporaryDirectory> directory;
};

// Sets a test up for a database kind: skips it (or fails it in CI) when the kind is unavailable.
#define TIRAVEL_REQUIRE_DATABASE(kind)                                                               \
    do {                                                                                             \
        if (!::tiravel::server::testing::TestDatabase::Available(kind)) {                            \
            if (::tiravel::server::testing::TestDatabase::MustRunEverywhere()) {                     \
                FAIL() << "CI=true but no " << (kind) << " database: set TIRAVEL_TEST_POSTGRES_URL"; \
            }                                                                                        \
            GTEST_SKIP() << "no " << (kind) << " database (set TIRAVEL_TEST_POSTGRES_URL)";          \
        }                                                                                            \
    } while (false)

}  // namespace tiravel::server::testing
