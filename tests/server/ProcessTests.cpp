/*
 * Runs the server program as a process of its own and checks what holds across its end: the exit
 * code for bad arguments, the data after a SIGKILL, and the closing of clients on SIGTERM. The two
 * kill tests share one pattern: write through a first server, kill it, start a second on the same
 * database, sign in as the same guest and read back.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "tests/server/ServerFixture.h"
#include "tests/server/ServerProcess.h"
#include "tests/support/ProgramRun.h"

namespace tiravel::server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

TEST(ServerCommandLine, RefusesAnUnknownDatabaseOrLogLevelWithExitCodeTwo) {
    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } refused[] = {
        {{"--db", "mysql://u@h/db"}, "--db: unknown database \"mysql\""},
        {{"--log-level", "loud"}, "--log-level: unknown level \"loud\""},
    };
    // The last argument is the value at fault and labels a failure.
    for (const auto& [arguments, says] : refused) {
        const auto result = tiravel::testing::RunProgram(TIRAVEL_SERVER_PROGRAM, arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.back();
        EXPECT_NE(result.output.find(says), std::string::npos) << result.output;
    }
}

class ProcessTest : public ServerProcessTest {};

TEST_P(ProcessTest, AcknowledgedWritesSurviveAKillMinusNine) {
    std::string playerId;
    {
        ServerProcess server(database->Url(), directory.Path());
        ASSERT_NE(server.Port(), 0);
        WebSocketTestClient client(server.Port(), "/backend");
        playerId = ServerFixture::SignInGuest(client, "durable-guest");
        // Every write overwrites PlayerName and adds a key of its own. After the restart the name
        // shows that the newest write is there, and the thirty keys that none before it was lost.
        for (int write = 1; write <= 30; ++write) {
            client.Ok("updateUserData", {{"data",
                                          {{"PlayerName", "Guest" + std::to_string(write)},
                                           {"Write" + std::to_string(write), "x"}}}});
        }
        // SIGKILL cannot be handled, so the server gets no chance to write anything out. The
        // result is 128 plus the signal's number, 137 here, as shells report it.
        EXPECT_EQ(server.Signal(SIGKILL), 128 + SIGKILL);
    }
    ServerProcess restarted(database->Url(), directory.Path());
    ASSERT_NE(restarted.Port(), 0);
    WebSocketTestClient client(restarted.Port(), "/backend");
    EXPECT_EQ(ServerFixture::SignInGuest(client, "durable-guest"), playerId);
    const json data = client.Ok("getUserData")["data"];
    EXPECT_EQ(data["PlayerName"]["value"], "Guest30");
    for (int write = 1; write <= 30; ++write) {
        EXPECT_TRUE(data.contains("Write" + std::to_string(write))) << write;
    }
}

TEST_P(ProcessTest, AnAcknowledgedWalletOperationKeepsItsLedgerRowThroughAKillMinusNine) {
    {
        ServerProcess server(database->Url(), directory.Path());
        ASSERT_NE(server.Port(), 0);
        WebSocketTestClient client(server.Port(), "/backend");
        ServerFixture::SignInGuest(client, "buyer");
        // The reference identifies this purchase. The same one is sent again after the restart.
        client.Ok("buyPack", {{"pack", "chat"}, {"index", 0}, {"reference", "pack-1"}});
        EXPECT_EQ(server.Signal(SIGKILL), 128 + SIGKILL);
    }
    ServerProcess restarted(database->Url(), directory.Path());
    ASSERT_NE(restarted.Port(), 0);
    WebSocketTestClient client(restarted.Port(), "/backend");
    ServerFixture::SignInGuest(client, "buyer");
    const json data = client.Ok("getUserData")["data"];
    EXPECT_EQ(data["Coins"]["value"], "1000");
    EXPECT_EQ(data["Chats"]["value"], ";'0'");
    const json rows = client.Ok("getLedger")["rows"];
    ASSERT_EQ(rows.size(), 3u) << "the initial coins, the price and the pack";
    EXPECT_EQ(rows[1]["reason"], "buyPack");
    EXPECT_EQ(rows[1]["delta"], -1000);
    // Must be recognised as the purchase made before the kill, which shows that the reference was
    // kept along with the ledger rows.
    EXPECT_TRUE(client.Ok("buyPack", {{"pack", "chat"}, {"index", 0}, {"reference", "pack-1"}})["repeated"]);
}

TEST_P(ProcessTest, TerminationClosesClientsAndExitsCleanly) {
    ServerProcess server(database->Url(), directory.Path());
    ASSERT_NE(server.Port(), 0);
    WebSocketTestClient client(server.Port(), "/backend");
    ServerFixture::SignInGuest(client, "leaving-guest");
    // Waits in a thread of its own because Signal returns once the server has ended, and the
    // client should be reading while the server closes it. The join comes before the client goes
    // out of scope.
    std::thread reader([&client] { EXPECT_TRUE(client.WaitForClose()); });
    EXPECT_EQ(server.Signal(SIGTERM), 0);
    reader.join();
    EXPECT_NE(server.Log().find("tiravel-server stopped"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Databases, ProcessTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace tiravel::server::testing
