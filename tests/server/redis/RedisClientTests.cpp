/*
 * Runs the Redis client against a real redis-server child process, from URL parsing through
 * commands, scripts and threads to the loss and return of the server. The fixture starts an empty
 * server for each test and points one client at it, so its tests share no keys. Metrics() is not
 * part of the fixture, so the tests that read it take a value first and check how far it has grown
 * since.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "server/Metrics.h"
#include "server/redis/RedisClient.h"
#include "tests/server/redis/RedisServer.h"

namespace tiravel::server::testing {
namespace {

using namespace std::chrono_literals;

TEST(RedisAddress, ReadsHostPortCredentialsAndDatabase) {
    struct Case {
        std::string url;
        std::string host;
        std::uint16_t port;
        std::string user;
        std::string password;
        unsigned database;
    };
    // The port falls back to 6379 and the database to 0. Credentials end at the last @, so
    // p@ss@[::1]:7001 gives the password p@ss, and the brackets that keep an IPv6 address apart
    // from its port are not part of the host.
    for (const Case& c : std::vector<Case>{
             {"redis://127.0.0.1:6380", "127.0.0.1", 6380, "", "", 0},
             {"redis://cache.internal", "cache.internal", 6379, "", "", 0},
             {"redis://:secret@10.0.0.5:7000/3", "10.0.0.5", 7000, "", "secret", 3},
             {"redis://tiravel:p@ss@[::1]:7001", "::1", 7001, "tiravel", "p@ss", 0},
         }) {
        const RedisAddress address = RedisAddress::Parse(c.url);
        EXPECT_EQ(address.host, c.host) << c.url;
        EXPECT_EQ(address.port, c.port) << c.url;
        EXPECT_EQ(address.user, c.user) << c.url;
        EXPECT_EQ(address.password, c.password) << c.url;
        EXPECT_EQ(address.database, c.database) << c.url;
    }
    for (const std::string bad : {"http://127.0.0.1:6379", "redis://", "redis://:6379", "redis://h:0",
                                  "redis://h:99999", "redis://h:x", "redis://h/16", "redis://h/"}) {
        EXPECT_THROW(RedisAddress::Parse(bad), std::invalid_argument) << bad;
    }
    EXPECT_EQ(RedisAddress::Parse("redis://:secret@h:1/2").Redacted(), "redis://:***@h:1/2");
}

class RedisClientTest : public ::testing::Test {
  protected:
    RedisServer redis;
    RedisClient client{RedisAddress::Parse(redis.Url()), {4, 300ms}};
};

TEST_F(RedisClientTest, CommandsAnswerWithTextsNumbersListsAndNil) {
    // The length is spelled out because the constructor would otherwise stop at the NUL: a, NUL,
    // b, space, c, CR and LF make 7 bytes.
    const std::string binary("a\0b c\r\n", 7);
    EXPECT_EQ(client.Command({"SET", "k", binary}).text, "OK");
    EXPECT_EQ(client.Command({"GET", "k"}).text, binary) << "words and answers are binary safe";
    EXPECT_TRUE(client.Command({"GET", "missing"}).IsNil());
    EXPECT_EQ(client.Command({"INCRBY", "n", "41"}).integer, 41);
    client.Command({"RPUSH", "l", "x", "y"});
    const RedisReply list = client.Command({"LRANGE", "l", "0", "-1"});
    ASSERT_EQ(list.kind, RedisReply::Kind::List);
    ASSERT_EQ(list.list.size(), 2u);
    EXPECT_EQ(list.list[1].text, "y");
    EXPECT_THROW(client.Command({"INCR", "k"}), RedisError) << "an error reply is an error";
    EXPECT_EQ(client.Command({"GET", "k"}).text, binary) << "and the connection goes on serving";
}

// The first run meets a Redis that has not seen the script, as after a restart or SCRIPT FLUSH.
TEST_F(RedisClientTest, AScriptRunsWhetherOrNotRedisHasItCached) {
    const RedisScript add("test_add", "return redis.call('INCRBY', KEYS[1], ARGV[1])");
    const std::uint64_t before = Metrics().redisLatency.For("test_add").Read().count;
    EXPECT_EQ(client.Run(add, {"total"}, {"2"}).integer, 2);
    EXPECT_EQ(client.Run(add, {"total"}, {"3"}).integer, 5);
    client.Command({"SCRIPT", "FLUSH"});
    // 5 + 4 = 9 also shows that the run which found no cached script added its amount once; a
    // second execution would give 13.
    EXPECT_EQ(client.Run(add, {"total"}, {"4"}).integer, 9);
    EXPECT_GE(Metrics().redisLatency.For("test_add").Read().count - before, 3u) << "timed under its name";
    const RedisScript failing("test_fail", "return redis.error_reply('no seat')");
    try {
        client.Run(failing, {}, {});
        ADD_FAILURE() << "a script's error reply is an error";
    } catch (const RedisError& error) {
        EXPECT_NE(std::string(error.what()).find("no seat"), std::string::npos) << error.what();
    }
}

TEST_F(RedisClientTest, ManyThreadsShareTheFewConnections) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                try {
                    client.Command({"INCR", "counter"});
                } catch (const RedisError&) {
                    // An exception that left the thread function would end the whole test program,
                    // so failures are counted here and checked after the joins.
                    ++failures;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(client.Command({"GET", "counter"}).text, "800");
    // CLIENT LIST prints one line per connection, the asking one included, so the newlines count
    // what the client holds open against its limit of 4.
    const std::string clients = client.Command({"CLIENT", "LIST"}).text;
    EXPECT_LE(std::count(clients.begin(), clients.end(), '\n'), 4) << clients;
}

// A Redis that goes away fails calls within the timeout, and one that comes back serves the next call
// without anything from the caller.
TEST_F(RedisClientTest, AGoneOrStalledRedisFailsWithinTheTimeoutAndAReturningOneServesAgain) {
    ASSERT_TRUE(client.Answers());
    redis.Pause();
    // The stopped process keeps its sockets open, so the call meets silence rather than a refused
    // connection, and the 300 ms timeout has to end it. The 2 s bound leaves slack for a busy
    // machine.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(client.Command({"GET", "k"}), RedisError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s)
        << "a stalled Redis holds a call for the timeout only";
    redis.Resume();
    redis.Stop();
    // Read after the stalled call has failed, so the growth comes from the calls made with the
    // server gone.
    const std::uint64_t unavailable = Metrics().errors.For("RedisUnavailable").Value();
    EXPECT_FALSE(client.Answers());
    EXPECT_THROW(client.Command({"GET", "k"}), RedisError);
    EXPECT_GT(Metrics().errors.For("RedisUnavailable").Value(), unavailable);
    redis.Restart();
    EXPECT_TRUE(client.Answers());
    EXPECT_EQ(client.Command({"SET", "k", "v"}).text, "OK");
}

}  // namespace
}  // namespace tiravel::server::testing
