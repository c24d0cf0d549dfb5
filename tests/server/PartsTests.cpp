/*
 * Tests the server's building blocks one by one, then runs the storage layer against real
 * databases. The first part is plain function calls with fixed input and, for the limiters, time
 * supplied by the test. StorageTest opens a TestDatabase for each test, migrates it and puts
 * SqlStorage on top, once for SQLite and once for PostgreSQL. Its concurrent tests start several
 * threads on the one storage object, join them, and only then judge what was stored.
 */
#include <gtest/gtest.h>

#include <thread>

#include "server/AttemptLimiter.h"
#include "server/CommandLine.h"
#include "server/Database.h"
#include "server/Migrations.h"
#include "server/OpaqueToken.h"
#include "server/RequestRateLimiter.h"
#include "server/Secrets.h"
#include "server/SqlStorage.h"
#include "server/WebText.h"
#include "tests/server/ServerFixture.h"

namespace tiravel::server::testing {
namespace {

using namespace std::chrono_literals;

TEST(CommandLineTest, ReadsEveryServeOption) {
    // An IPv6 host needs its brackets so that its own colons are not taken for the one before the
    // port; they are gone from the parsed host.
    const CommandLine line =
        CommandLine::Parse({"--listen", "[::1]:0", "--db", "postgresql://u@h/db", "--outbox", "/tmp/o",
                            "--title-id", "ABCDE", "--realtime-app-id", "rt", "--chat-app-id", "ch",
                            "--requests-per-second", "5", "--sign-in-attempts", "9"});
    EXPECT_EQ(line.mode, CommandLine::Mode::Serve);
    EXPECT_EQ(line.config.listenHost, "::1");
    EXPECT_EQ(line.config.listenPort, 0);
    EXPECT_EQ(line.config.databaseUrl, "postgresql://u@h/db");
    EXPECT_EQ(line.config.outboxDirectory, "/tmp/o");
    EXPECT_EQ(line.config.titleId, "ABCDE");
    EXPECT_EQ(line.config.realtimeAppId, "rt");
    EXPECT_EQ(line.config.chatAppId, "ch");
    EXPECT_EQ(line.config.limits.requestsPerSecond, 5);
    EXPECT_EQ(line.config.limits.requestBurst, 50);
    EXPECT_EQ(line.config.limits.signInAttemptsPerAddress, 9);
    // An option ends the list of command words, so "--db" and "x.db" stay out of it.
    EXPECT_EQ(CommandLine::Parse({"social", "befriend", "1", "2", "--db", "x.db"}).socialCommand,
              (std::vector<std::string>{"befriend", "1", "2"}));
    // Help is chosen even after another option has been read.
    EXPECT_EQ(CommandLine::Parse({"--db", "x", "--help"}).mode, CommandLine::Mode::Help);
    // The two files belong together: each one alone is in the refused list below.
    const CommandLine tls = CommandLine::Parse({"--tls-cert", "server.crt", "--tls-key", "server.key"});
    EXPECT_EQ(tls.config.tlsCertificateFile, "server.crt");
    EXPECT_EQ(tls.config.tlsKeyFile, "server.key");
    EXPECT_EQ(tls.config.PublicUrl(7350), "https://127.0.0.1:7350");
}

TEST(CommandLineTest, RefusesWhatItDoesNotUnderstand) {
    // 99999 does not fit a 16-bit port, and "12ab" only begins as a number, so a parser that
    // stopped at the first letter would let it through as port 12.
    const std::vector<std::vector<std::string>> bad = {
        {"--listen", "7350"},
        {"--listen", "host:99999"},
        {"--listen", "host:12ab"},
        {"--threads", "0"},
        {"--db"},
        {"--frobnicate", "1"},
        {"stray"},
        {"--tls-cert", "server.crt"},
        {"--tls-key", "server.key"},
    };
    for (const auto& words : bad) {
        EXPECT_THROW(CommandLine::Parse(words), std::invalid_argument) << words[0];
    }
}

TEST(WebTextTest, EscapesDecodesAndParsesForms) {
    EXPECT_EQ(WebText::HtmlEscape(R"(<a href="x">'&'</a>)"),
              "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
    // A percent sign without two hex digits behind it is copied through rather than refused, as
    // with "%zz" and the final "%4".
    EXPECT_EQ(WebText::UrlDecode("a%20b+c%2Bd%zz%4"), "a b c+d%zz%4");
    EXPECT_EQ(WebText::UrlDecode(WebText::UrlEncode("ü &=?/")), "ü &=?/");
    // On a repeated name the first value is kept, so "token=second" changes nothing. The four
    // entries are token, password, empty and flag.
    const auto form = WebText::ParseForm("token=a.b&password=p%26q&empty=&token=second&flag&=x");
    EXPECT_EQ(form.at("token"), "a.b");
    EXPECT_EQ(form.at("password"), "p&q");
    EXPECT_EQ(form.at("empty"), "");
    EXPECT_EQ(form.at("flag"), "");
    EXPECT_EQ(form.size(), 4u);
}

TEST(OpaqueTokenTest, RoundTripsAndRefusesOtherShapes) {
    const OpaqueToken token = OpaqueToken::Generate();
    const std::optional<OpaqueToken> parsed = OpaqueToken::Parse(token.Text());
    ASSERT_TRUE(parsed);
    // A token is matched against the digest of its secret, which is also what the recovery test
    // below hands to the storage.
    EXPECT_TRUE(parsed->Matches(token.SecretDigest()));
    EXPECT_NE(OpaqueToken::Generate().Text(), token.Text());
    const std::string text = token.Text();
    // Apart from the empty text, each variant is a valid token with a single change, so its
    // refusal can be laid to that change.
    for (const std::string& bad :
         {std::string(), text.substr(1), text + "A", std::string(text).replace(32, 1, "-"),
          std::string(text).replace(0, 1, "G"), std::string(text).replace(40, 1, "+")}) {
        EXPECT_FALSE(OpaqueToken::Parse(bad)) << bad;
    }
}

TEST(LimiterTest, AttemptWindowsCountPerKeyAndReopen) {
    ManualClock clock;
    AttemptLimiter limiter(clock, 2, std::chrono::seconds(60));
    EXPECT_TRUE(limiter.TryCount("a"));
    EXPECT_TRUE(limiter.TryCount("a"));
    EXPECT_FALSE(limiter.TryCount("a"));
    EXPECT_TRUE(limiter.IsBlocked("a"));
    EXPECT_TRUE(limiter.TryCount("b"));
    // The window is 60 s, so 61 s on the manual clock put the earlier attempts outside it without
    // any waiting.
    clock.Advance(61s);
    EXPECT_FALSE(limiter.IsBlocked("a"));
    EXPECT_TRUE(limiter.TryCount("a"));
}

TEST(LimiterTest, RequestBucketRefillsAtItsRate) {
    RequestRateLimiter bucket(10, 2);
    // One real reading is the base and later times are offsets from it, which makes the refill
    // exact: 100 ms at 10 per second is one request, and 10 s still give no more than 2.
    const auto start = RequestRateLimiter::Clock::now();
    EXPECT_TRUE(bucket.TryTake(start));
    EXPECT_TRUE(bucket.TryTake(start));
    EXPECT_FALSE(bucket.TryTake(start));
    EXPECT_TRUE(bucket.TryTake(start + 100ms));
    EXPECT_FALSE(bucket.TryTake(start + 100ms));
    EXPECT_TRUE(bucket.TryTake(start + 10s));
    EXPECT_TRUE(bucket.TryTake(start + 10s));
    EXPECT_FALSE(bucket.TryTake(start + 10s)) << "never more than the burst";
}

TEST(DatabaseTest, LogsNoPassword) {
    // The password is masked both before the host and as a query parameter, while the user name
    // and the other parameters stay readable. A URL without a password comes back unchanged.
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
    // The check for the database comes first, before anything is opened. The rest builds on the
    // step before it: the test database supplies the URL, and the tables have to exist before the
    // storage is used.
    void SetUp() override {
        TIRAVEL_REQUIRE_DATABASE(GetParam());
        testDatabase = std::make_unique<TestDatabase>(GetParam());
        database = OpenDatabase(testDatabase->Url(), 4);
        Migrations::Apply(*database);
        storage = std::make_unique<SqlStorage>(*database);
    }

    // Declared in order of dependence: members are destroyed in reverse, so the storage goes
    // before the database it uses, and that one before the test database behind it.
    std::unique_ptr<TestDatabase> testDatabase;
    std::unique_ptr<SqlDatabase> database;
    std::unique_ptr<SqlStorage> storage;
};

TEST_P(StorageTest, MigrationsRunOnceAndAreRecorded) {
    EXPECT_EQ(Migrations::CurrentVersion(*database), Migrations::LatestVersion());
    // Applying again must leave the version alone, both on the open handle and on a second one to
    // the same URL, as happens when a server starts on an existing database.
    Migrations::Apply(*database);
    Migrations::Apply(*OpenDatabase(testDatabase->Url(), 1));
    EXPECT_EQ(Migrations::CurrentVersion(*database), Migrations::LatestVersion());
}

TEST_P(StorageTest, ARecoveryTokenUsedConcurrentlyChangesThePasswordOnce) {
    const std::string playerId = storage->CreateEmailAccount("race@example.org", "old-hash", 0);
    const OpaqueToken token = OpaqueToken::Generate();
    storage->StoreRecoveryToken(token.id, token.SecretDigest(), playerId, 1'000'000, 0);
    // Atomic, because several racers may add to it at once.
    std::atomic<int> successes{0};
    std::vector<std::thread> racers;
    for (int i = 0; i < 4; ++i) {
        // i is captured by value since the loop moves on while the thread runs. The racers present
        // the same token with different hashes, so if checking the token and using it up were
        // separate steps, two of them could succeed.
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
    // Which racer won is open, so only the change from the old hash can be asserted.
    EXPECT_NE(storage->FindEmailAccount("race@example.org")->passwordHash, "old-hash");
}

TEST_P(StorageTest, ConcurrentWritesOfOnePlayerAllLand) {
    const std::string playerId = storage->SignInWithCustomId("writer", true, 0)->playerId;
    std::vector<std::thread> writers;
    for (int i = 0; i < 4; ++i) {
        writers.emplace_back([&, i] {
            for (int j = 0; j < 10; ++j) {
                // i * 10 + j gives each write its own key, from k0 to k39, and the limit of 200
                // leaves room for all of them. A write that undid another one's would leave fewer
                // than 40.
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
    // Fills the player's data up to the limit of two keys, so one further key is too many while
    // rewriting "a" still fits.
    storage->UpdateUserData(playerId, {{"a", "0"}, {"b", "0"}}, "Public", 2, 0);
    std::atomic<int> refused{0};
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i) {
        writers.emplace_back([&, i] {
            for (int j = 0; j < 10; ++j) {
                // An exception leaving a thread's function would end the whole test program, so
                // the expected refusal is caught in here and counted.
                try {
                    // Odd writers add a third key, which the limit of two refuses, and touch "b" with it;
                    // even writers rewrite "a" alone.
                    const std::map<std::string, std::string> values =
                        i % 2 ? std::map<std::string, std::string>{{"extra" + std::to_string(i), "x"},
                                                                   {"b", "leaked"}}
                              : std::map<std::string, std::string>{{"a", "writer" + std::to_string(i)}};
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
    // Writers 1, 3, 5 and 7 make 10 attempts each, and none of them may get through.
    EXPECT_EQ(refused, 40);
    const UserData data = storage->GetUserData(playerId);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_NE(data.at("a").value, "0") << "the even writers' writes landed";
    EXPECT_EQ(data.at("b").value, "0") << "no refused write left anything behind";
}

// The lambda names each run after its database instead of a bare index, so a failure shows which
// one it was.
INSTANTIATE_TEST_SUITE_P(Databases, StorageTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace tiravel::server::testing
