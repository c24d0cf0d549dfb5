/*
 * Checks how a server gets its Redis URL, from an option or the config file, and how losing that
 * Redis shows on its admin port. The second test stops and restarts Redis under a running server
 * process and asks its HTTP endpoints after each step.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "server/CommandLine.h"
#include "tests/server/ServerProcess.h"
#include "tests/server/WebSocketTestClient.h"
#include "tests/server/redis/RedisServer.h"

namespace tiravel::server::testing {
namespace {

TEST(RedisOption, NamesTheSharedDirectoryOnTheCommandLineOrInTheConfigFile) {
    EXPECT_TRUE(CommandLine::Parse({}).config.redisUrl.empty()) << "one process on its own by default";
    EXPECT_EQ(CommandLine::Parse({"--redis", "redis://127.0.0.1:6390"}).config.redisUrl,
              "redis://127.0.0.1:6390");
    TemporaryDirectory directory;
    const std::filesystem::path config = directory.Path() / "tiravel-server.toml";
    std::ofstream(config) << "redis = \"redis://10.1.2.3:6379/1\"\n";
    EXPECT_EQ(CommandLine::Parse({"--config", config.string()}).config.redisUrl, "redis://10.1.2.3:6379/1");
    EXPECT_THROW(CommandLine::Parse({"--redis", "127.0.0.1:6379"}), std::invalid_argument)
        << "a mistake stops the start";
}

// /readyz follows Redis: a process that cannot reach the shared directory takes no players.
TEST(RedisReadiness, ReadyWhileRedisAnswersAndItsRoundTripsAreInTheMetrics) {
    RedisServer redis;
    TestDatabase database("sqlite");
    TemporaryDirectory directory;
    // Declared last, so it is destroyed first, while its Redis, database and directory still
    // exist.
    ServerProcess server(database.Url(), directory.Path(), {"--redis", redis.Url()});
    ASSERT_NE(server.AdminPort(), 0) << server.Log();
    EXPECT_EQ(HttpGet(server.AdminPort(), "/readyz").status, 200) << server.Log();
    // Only the presence of the ping series is checked, not its count.
    EXPECT_NE(HttpGet(server.AdminPort(), "/metrics")
                  .body.find("tiravel_redis_duration_seconds_count{command=\"ping\"}"),
              std::string::npos);

    redis.Stop();
    const HttpResult gone = HttpGet(server.AdminPort(), "/readyz");
    EXPECT_EQ(gone.status, 503);
    EXPECT_EQ(gone.body, "redis unreachable\n");
    EXPECT_EQ(HttpGet(server.AdminPort(), "/healthz").status, 200) << "alive, if not ready";
    redis.Restart();
    EXPECT_EQ(HttpGet(server.AdminPort(), "/readyz").status, 200) << "ready again without a restart";
}

}  // namespace
}  // namespace tiravel::server::testing
