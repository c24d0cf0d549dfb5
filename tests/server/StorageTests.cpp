/*
 * Checks the SQL storage directly, without a running server, with the same tests on SQLite and
 * PostgreSQL except where a test skips one engine. Each parameterized test gets a new database, a
 * pool of connections with the migrations applied, and a storage on top. The tests race threads
 * against each other, cut or refuse connections, cap the file size and take write access away,
 * then check both the error reported and the data left behind. Two helpers at the end prepare the
 * read-only start, which for SQLite needs a child process without root's rights.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A password is masked in both places a URL can carry it, before the host and as a query
// parameter, while the rest of the URL stays readable. A file URL comes back unchanged, and an
// empty URL is refused with invalid_argument.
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
        // When the kind is unavailable this macro returns from SetUp, so nothing below it runs and
        // the pointers stay null.
        TIRAVEL_REQUIRE_DATABASE(GetParam());
        testDatabase = std::make_unique<TestDatabase>(GetParam());
        database = OpenDatabase(testDatabase->Url(), 4);
        // The tables must exist before the storage is used, so the migrations come first.
        Migrations::Apply(*database);
        storage = std::make_unique<SqlStorage>(*database);
    }

    // Members are destroyed in reverse order: the storage, then the database it was built on, and
    // last the test database, which removes the file or drops the PostgreSQL database once the
    // sessions are closed.
    std::unique_ptr<TestDatabase> testDatabase;
    std::unique_ptr<SqlDatabase> database;
    std::unique_ptr<SqlStorage> storage;
};

TEST_P(StorageTest, MigrationsRunOnceAndAreRecorded) {
    EXPECT_EQ(Migrations::CurrentVersion(*database), Migrations::LatestVersion());
    // Applying again must change nothing, first through the handle that ran the migrations and
    // then through a separate one, as a second start on the same database would. The temporary
    // handle lives until Apply returns.
    Migrations::Apply(*database);
    Migrations::Apply(*OpenDatabase(testDatabase->Url(), 1));
    EXPECT_EQ(Migrations::CurrentVersion(*database), Migrations::LatestVersion());
}

// Four threads present the same token with different new hashes. Any of them may win, so the test
// counts the successes and checks only that the old hash is gone.
TEST_P(StorageTest, ARecoveryTokenUsedConcurrentlyChangesThePasswordOnce) {
    const std::string playerId = storage->CreateEmailAccount("race@example.org", "old-hash", 0);
    const OpaqueToken token = OpaqueToken::Generate();
    // The storage is handed the digest of the secret, not the secret itself, both here and when
    // the token is used.
    storage->StoreRecoveryToken(token.id, token.SecretDigest(), playerId, 1'000'000, 0);
    std::atomic<int> successes{0};
    std::vector<std::thread> racers;
    for (int i = 0; i < 4; ++i) {
        racers.emplace_back([&, i] {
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

// Four writers with ten writes each use keys that never collide: writer 2 in round 3 writes k23.
// An update that read the player's data and wrote back a stale copy would lose keys and leave
// fewer than 40.
TEST_P(StorageTest, ConcurrentWritesOfOnePlayerAllLand) {
    const std::string playerId = storage->SignInWithCustomId("writer", true, 0)->playerId;
    std::vector<std::thread> writers;
    for (int i = 0; i < 4; ++i) {
        writers.emplace_back([&, i] {
            for (int j = 0; j < 10; ++j) {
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
    // Two keys fill the limit of two, so rewriting either one is still allowed while any third key
    // is refused.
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
                    // The key "b" travels in the same call as the refused key, so a write applied
                    // in part would show up as "leaked".
                    storage->UpdateUserData(playerId, values, "Public", 2, j);
                } catch (const ServiceError& error) {
                    EXPECT_EQ(error.Code(), ErrorCode::DataLimitExceeded);
                    ++refused;
                }
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    // The odd writers 1, 3, 5 and 7 are refused on each of their ten rounds, which makes 40. A
    // refusal of an even writer would push the count higher.
    EXPECT_EQ(refused, 40);
    const UserData data = storage->GetUserData(playerId);
    // An assertion, because at() below would throw if a key were missing.
    ASSERT_EQ(data.size(), 2u);
    EXPECT_NE(data.at("a").value, "0") << "the even writers' writes landed";
    EXPECT_EQ(data.at("b").value, "0") << "no refused write left anything behind";
}

TEST_P(StorageTest, FriendsComeBackInTheOrderTheyWereAdded) {
    const std::string playerId = storage->SignInWithCustomId("host", true, 0)->playerId;
    std::vector<std::string> added;
    for (int i = 0; i < 20; ++i) {
        added.push_back(storage->SignInWithCustomId("friend" + std::to_string(i), true, 0)->playerId);
        // All in one millisecond, as a client adding friends one after another often is.
        storage->AddFriend(playerId, added.back(), 100, 5);
    }
    // Taking one out of the middle shows that the order of the others holds: friend2 is then
    // followed by friend4, and 19 remain.
    storage->RemoveFriend(playerId, added[3]);
    added.erase(added.begin() + 3);
    std::vector<std::string> listed;
    for (const Friend& friendRow : storage->GetFriends(playerId, false)) {
        listed.push_back(friendRow.playerId);
    }
    EXPECT_EQ(listed, added);
}

TEST_P(StorageTest, RequestsOnConnectionsTheServerDroppedRunAgainOnNewOnes) {
    if (GetParam() != "postgresql") {
        GTEST_SKIP() << "a SQLite file has no server to drop its connections";
    }
    const std::string playerId = storage->SignInWithCustomId("survivor", true, 0)->playerId;
    // The value tells which request wrote it: round 2 ends with i = 5 and leaves "25", which the
    // last check of the test expects.
    const auto useEveryConnection = [&](int round) {
        // More requests than pooled connections, so that every dead one is met.
        for (int i = 0; i < 6; ++i) {
            storage->UpdateUserData(playerId, {{"k", std::to_string(round * 10 + i)}}, "Public", 200, i);
            storage->GetUserData(playerId);
        }
    };
    testDatabase->DropConnections();
    EXPECT_NO_THROW(useEveryConnection(1));
    // A restart that takes a while: the first tries to reconnect fail, later ones find it back.
    testDatabase->AllowConnections(false);
    // New sessions are refused before the old ones are cut; the other way round, a request could
    // reconnect in between.
    testDatabase->DropConnections();
    // Each request says why it failed, the same every time, however many slots tried to reconnect.
    const auto failure = [&](const std::function<void()>& request) {
        try {
            request();
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
        return std::string("no failure");
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_THAT(failure([&] { storage->GetUserData(playerId); }),
                    ::testing::HasSubstr("not currently accepting connections"));
        EXPECT_THAT(failure([&] {
                        storage->UpdateUserData(playerId, {{"k", "lost"}}, "Public", 200, 0);
                    }),
                    ::testing::HasSubstr("not currently accepting connections"));
    }
    testDatabase->AllowConnections(true);
    EXPECT_NO_THROW(useEveryConnection(2));
    // The last write of round 2 is there, so writes reach the database again after the outage.
    EXPECT_EQ(storage->GetUserData(playerId).at("k").value, "25");
}

TEST_P(StorageTest, AFullDiskIsNamedAndTheDatabaseWorksOnceThereIsRoom) {
    if (GetParam() != "sqlite") {
        GTEST_SKIP() << "PostgreSQL's disk is its server's to report";
    }
    // One connection, so that the size limit below holds for every statement.
    const std::unique_ptr<SqlDatabase> single = OpenDatabase(testDatabase->Url(), 1);
    SqlStorage small(*single);
    const auto limitPages = [&](const std::string& pages) {
        single->Transact(TransactionMode::Write, [&](SqlTransaction& transaction) {
            transaction.Query("PRAGMA max_page_count = " + pages);
        });
    };
    // The player is created while the file may still grow, since signing in writes too.
    const std::string playerId = small.SignInWithCustomId("hoarder", true, 0)->playerId;
    // The database may not grow: SQLite answers as it does when the disk is full.
    limitPages("1");
    // The error is copied out of the handler so that it can be examined after the catch; the
    // assertion below stops the test before an empty optional is read.
    std::optional<ServiceError> refusal;
    try {
        // SQLite never sets the page limit below the file's present size, so the limit of 1
        // freezes the file as it is. A value of 65,536 bytes needs new pages and cannot be stored.
        small.UpdateUserData(playerId, {{"big", std::string(64 * 1024, 'x')}}, "Public", 200, 1);
    } catch (const ServiceError& error) {
        refusal = error;
    }
    ASSERT_TRUE(refusal) << "the write past the limit was refused";
    EXPECT_EQ(refusal->Code(), ErrorCode::StorageUnavailable);
    EXPECT_EQ(refusal->Details().value("reason", ""), "diskFull");
    limitPages("1073741823");
    // The same connection is used again on purpose: the failed write must not leave it stuck in a
    // broken transaction.
    small.UpdateUserData(playerId, {{"after", "1"}}, "Public", 200, 2);
    EXPECT_EQ(small.GetUserData(playerId).count("after"), 1u);
    // The refused value left no trace.
    EXPECT_EQ(small.GetUserData(playerId).count("big"), 0u);
}

// Opens the database in a child process that may not write the file, and returns what it said.
std::string OpenAsAnotherUser(const std::string& url) {
    int output[2];
    if (pipe(output) != 0) {
        return "pipe failed";
    }
    // The rights are given up in a child because a process that drops root this way cannot take it
    // back, and the later tests still need it.
    const pid_t child = fork();
    if (child == 0) {
        close(output[0]);
        std::string said = "opened";
        // Root writes any file: the child gives up root first.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            // The group is changed before the user, since a process that is no longer root may not
            // change its group.
            said = "could not drop root";
        } else {
            try {
                OpenDatabase(url, 1);
            } catch (const std::exception& error) {
                said = error.what();
            }
        }
        [[maybe_unused]] const ssize_t written = write(output[1], said.data(), said.size());
        // Leaves at once, so that the child neither runs the remaining tests nor flushes output
        // buffers copied from the parent.
        _exit(0);
    }
    // The parent must close its own writing end, or the read loop would never see the end of the
    // pipe.
    close(output[1]);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<std::size_t>(got));
    }
    close(output[0]);
    // Reaps the child, after the pipe is drained so that the child cannot be left blocked on
    // writing.
    waitpid(child, nullptr, 0);
    return said;
}

// What starting on the database says: the file's mode makes a SQLite file read-only, the database's
// default_transaction_read_only a PostgreSQL one.
std::string StartOnReadOnly(const std::string& kind, TestDatabase& testDatabase) {
    if (kind == "sqlite") {
        const std::filesystem::path file = testDatabase.Directory() / "test.db";
        using std::filesystem::perms;
        // Others may enter and list the folder but not create files in it, such as the journal
        // SQLite puts beside the database.
        std::filesystem::permissions(testDatabase.Directory(), perms::owner_all | perms::group_read |
                                                                   perms::group_exec | perms::others_read |
                                                                   perms::others_exec);
        std::filesystem::permissions(file, perms::owner_read | perms::group_read | perms::others_read);
        return OpenAsAnotherUser(testDatabase.Url());
    }
    // The setting reaches only sessions opened afterwards, which is why a new handle is opened
    // below.
    testDatabase.MakeReadOnly();
    try {
        Migrations::Apply(*OpenDatabase(testDatabase.Url(), 1));
    } catch (const ServiceError& error) {
        // Code name, message and details are joined into one string, so the test can look for each
        // of them.
        return std::string(ErrorName(error.Code())) + ": " + error.what() + " " + error.Details().dump();
    }
    return "started";
}

TEST_P(StorageTest, ADatabaseTheServerCannotWriteIsRefusedAtTheStartByName) {
    database.reset();  // the fixture's sessions were opened writable
    const std::string said = StartOnReadOnly(GetParam(), *testDatabase);
    EXPECT_NE(said.find("read-only"), std::string::npos) << said;
    // The kinds fail in different places: for SQLite the message must name the file, for
    // PostgreSQL the error must carry its code and the reason.
    if (GetParam() == "sqlite") {
        EXPECT_NE(said.find((testDatabase->Directory() / "test.db").string()), std::string::npos) << said;
    } else {
        EXPECT_NE(said.find("StorageUnavailable"), std::string::npos) << said;
        EXPECT_NE(said.find("readOnly"), std::string::npos) << said;
    }
}

// The parameter itself becomes the end of the test name, as in
// Databases/StorageTest.MigrationsRunOnceAndAreRecorded/sqlite.
INSTANTIATE_TEST_SUITE_P(Databases, StorageTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace tiravel::server::testing
