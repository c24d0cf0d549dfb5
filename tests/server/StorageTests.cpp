/*
 * Exercises the SQL layer without a server: hiding passwords in database addresses, applying
 * migrations, and keeping writes whole when threads compete. Each storage test gets a new migrated
 * database, and the concurrent tests share one storage object between their threads. Those threads
 * are joined before the final state is read, so the checks see every write.
 */
#include <gtest/gtest.h>

#include <thread>

#include "server/Database.h"
#include "server/Migrations.h"
#include "server/OpaqueToken.h"
#include "server/SqlStorage.h"
#include "tests/server/ServerFixture.h"

// The databases and the storage on them, on SQLite and PostgreSQL alike.
namespace tiravel::server::testing {
namespace {

using namespace std::chrono_literals;

// A password can stand before the host or in the query string. Both places are masked, the rest of
// the address stays readable, and an address without a password is unchanged.
TEST(DatabaseTest, LogsNoPassword) {
    EXPECT_EQ(RedactDatabaseUrl("postgresql://tiravel:s3cret@db:5432/t"),
              "postgresql://tiravel:***@db:5432/t");
    EXPECT_EQ(RedactDatabaseUrl("postgres://db/t?user=u&password=s3cret&x=1"),
              "postgres://db/t?user=u&password=***&x=1");
    EXPECT_EQ(RedactDatabaseUrl("sqlite:/var/lib/t.db"), "sqlite:/var/lib/t.db");
    EXPECT_THROW(OpenDatabase("", 1), std::invalid_argument);
}

// The storage engines themselves, beyond what the services' tests reach.
class StorageTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        TIRAVEL_REQUIRE_DATABASE(GetParam());
        testDatabase = std::make_unique<TestDatabase>(GetParam());
        database = OpenDatabase(testDatabase->Url(), 4);
        Migrations::Apply(*database);
        storage = std::make_unique<SqlStorage>(*database);
    }

    // Members are destroyed in reverse order: the storage goes first, then the connections it
    // uses, and the test database is removed last. Moving this declaration down would remove the
    // database while it is still open.
    std::unique_ptr<TestDatabase> testDatabase;
    std::unique_ptr<SqlDatabase> database;
    std::unique_ptr<SqlStorage> storage;
};

TEST_P(StorageTest, MigrationsRunOnceAndAreRecorded) {
    EXPECT_EQ(Migrations::CurrentVersion(*database), Migrations::LatestVersion());
    Migrations::Apply(*database);
    // Opens the same database a second time, as another process would, to show that the recorded
    // version is read from the database itself.
    Migrations::Apply(*OpenDatabase(testDatabase->Url(), 1));
    EXPECT_EQ(Migrations::CurrentVersion(*database), Migrations::LatestVersion());
}

TEST_P(StorageTest, ARecoveryTokenUsedConcurrentlyChangesThePasswordOnce) {
    const std::string playerId = storage->CreateEmailAccount("race@example.org", "old-hash", 0);
    const OpaqueToken token = OpaqueToken::Generate();
    storage->StoreRecoveryToken(token.id, token.SecretDigest(), playerId, 1'000'000, 0);
    std::atomic<int> successes{0};
    std::vector<std::thread> racers;
    for (int i = 0; i < 4; ++i) {
        racers.emplace_back([&, i] {
            // Every racer presents the same valid token with a hash of its own. Which one wins is
            // left to timing, so the test counts the successes and only checks that the old hash
            // is gone.
            if (storage->ResetPasswordWithToken(token.id, token.SecretDigest(), "hash-" + std::to_string(i),
                                                10)) {
                ++successes;
            }
        });
    }
    for (std::thread& racer : racers) {
        racer.join();
    }
    EXPECT_EQ(successes, 1);
    EXPECT_NE(storage->FindEmailAccount("race@example.org")->passwordHash, "old-hash");
}

TEST_P(StorageTest, ConcurrentWritesOfOnePlayerAllLand) {
    const std::string playerId = storage->SignInWithCustomId("writer", true, 0)->playerId;
    std::vector<std::thread> writers;
    for (int i = 0; i < 4; ++i) {
        writers.emplace_back([&, i] {
            for (int j = 0; j < 10; ++j) {
                // i * 10 + j gives each write a key of its own: writer 2 covers k20 to k29. The 40
                // keys stay well below the limit of 200, so a smaller count at the end means a
                // lost update.
                storage->UpdateUserData(playerId, {{"k" + std::to_string(i * 10 + j), "v"}}, "Public", 200,
                                        j);
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(storage->GetUserData(playerId).size(), 40u);
}

TEST_P(StorageTest, ARefusedWriteAmongConcurrentOnesChangesNothingAndStopsNoOther) {
    const std::string playerId = storage->SignInWithCustomId("full", true, 0)->playerId;
    // Fills the player up to the limit of two keys, so that any third key is refused from here on.
    storage->UpdateUserData(playerId, {{"a", "0"}, {"b", "0"}}, "Public", 2, 0);
    std::atomic<int> refused{0};
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i) {
        writers.emplace_back([&, i] {
            for (int j = 0; j < 10; ++j) {
                try {
                    // Odd writers add a third key, which the limit of two refuses, and touch "b" with it;
                    // even writers rewrite "a" alone.
                    const std::map<std::string, std::string> values =
                        i % 2 ? std::map<std::string, std::string>{{"extra" + std::to_string(i), "x"},
                                                                   {"b", "leaked"}}
                              : std::map<std::string, std::string>{{"a", "writer" + std::to_string(i)}};
                    storage->UpdateUserData(playerId, values, "Public", 2, j);
                } catch (const ServiceError& error) {
                    // The error has to be caught inside the thread, since an exception leaving a
                    // thread function ends the whole process.
                    EXPECT_EQ(error.Code(), ErrorCode::DataLimitExceeded);
                    ++refused;
                }
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    // Four odd writers with ten attempts each give 40 refusals, so none of their writes got
    // through and no even writer was refused.
    EXPECT_EQ(refused, 40);
    const UserData data = storage->GetUserData(playerId);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_NE(data.at("a").value, "0") << "the even writers' writes landed";
    EXPECT_EQ(data.at("b").value, "0") << "no refused write left anything behind";
}

INSTANTIATE_TEST_SUITE_P(Databases, StorageTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace tiravel::server::testing
