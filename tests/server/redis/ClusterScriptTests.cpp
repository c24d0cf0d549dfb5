#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

#include "tests/server/TestDatabase.h"
#include "tests/server/WebSocketTestClient.h"
#include "tests/support/ProgramRun.h"

namespace tiravel::server::testing {
namespace {

using namespace std::chrono_literals;

// scripts/cluster on ports of this test's own, below the ephemeral range that other tests' free ports
// come from.
class ClusterScript : public ::testing::Test {
  protected:
    const std::uint16_t base = static_cast<std::uint16_t>(10000 + getpid() % 190 * 105);
    const std::uint16_t front = base + 3;
    TemporaryDirectory directory;
    const std::filesystem::path state = directory.Path() / "cluster";

    void SetUp() override {
        // PostgreSQL runs as its own user when the test runs as root: it must reach its folder.
        std::filesystem::permissions(directory.Path(), std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);
    }

    ::tiravel::testing::ProgramResult Run(const std::string& command, const std::string& count = "") {
        std::vector<std::string> words = {command};
        if (!count.empty()) {
            words.push_back(count);
        }
        return ::tiravel::testing::RunProgram(std::string(TIRAVEL_SOURCE_DIR) + "/scripts/cluster", words,
                                              {{"TIRAVEL_CLUSTER_DIR", state.string()},
                                               {"TIRAVEL_CLUSTER_PORT", std::to_string(front)},
                                               {"TIRAVEL_CLUSTER_SERVER_BASE", std::to_string(base)},
                                               {"TIRAVEL_CLUSTER_REDIS_PORT", std::to_string(base + 4)},
                                               {"TIRAVEL_SERVER", TIRAVEL_SERVER_PROGRAM}});
    }

    std::uint16_t AdminPort(int server) const { return static_cast<std::uint16_t>(base + 100 + server); }

    int ConnectionsOpen(int server) const {
        const std::string metrics = HttpGet(AdminPort(server), "/metrics").body;
        std::smatch found;
        const std::regex line(R"(\ntiravel_connections_open (\d+))");
        return std::regex_search(metrics, found, line) ? std::stoi(found[1]) : -1;
    }

    // A connection counts once the server has set it up, a moment after the client's handshake.
    int ConnectionsOpenSettled(int server, int expected) const {
        int open = ConnectionsOpen(server);
        for (int wait = 0; wait < 40 && open != expected; ++wait) {
            std::this_thread::sleep_for(50ms);
            open = ConnectionsOpen(server);
        }
        return open;
    }

    void TearDown() override { Run("down"); }
};

// SIGTERM with no room open ends the server at once: the balancer sends the next players to the other
// one, without a failed connection in between.
TEST_F(ClusterScript, TwoServersBehindTheBalancerShareThePlayersAndOneThatStopsGetsNoNewOnes) {
    const auto up = Run("up", "2");
    ASSERT_EQ(up.exitCode, 0) << up.output;
    EXPECT_EQ(Run("status").output.find("not ready"), std::string::npos);
    std::vector<std::unique_ptr<WebSocketTestClient>> players;
    for (int i = 0; i < 4; ++i) {
        players.push_back(std::make_unique<WebSocketTestClient>(front, "/backend"));
    }
    EXPECT_EQ(ConnectionsOpenSettled(1, 2), 2) << "fewest open first";
    EXPECT_EQ(ConnectionsOpenSettled(2, 2), 2);

    std::ifstream pidFile(state / "server-1" / "pid");
    pid_t first = 0;
    pidFile >> first;
    ASSERT_GT(first, 0);
    kill(first, SIGTERM);
    for (int wait = 0; wait < 100 && kill(first, 0) == 0; ++wait) {
        std::this_thread::sleep_for(50ms);
    }
    for (int i = 0; i < 4; ++i) {
        players.push_back(std::make_unique<WebSocketTestClient>(front, "/backend"));
    }
    EXPECT_EQ(ConnectionsOpenSettled(2, 6), 6) << "every new player on the server that still runs";

    players.clear();
    const auto down = Run("down");
    EXPECT_EQ(down.exitCode, 0) << down.output;
    EXPECT_FALSE(std::filesystem::exists(state));
}

}  // namespace
}  // namespace tiravel::server::testing
