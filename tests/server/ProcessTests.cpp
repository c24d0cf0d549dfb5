/*
 * Runs the real server program as a child process and judges it from outside, by exit code, log
 * and WebSocket replies. ServerProcess starts the program on a free port and reads that port from
 * its log, so a test has to see a nonzero Port before it connects. The durability tests kill one
 * server and start a second on the same database, which shows whether a write confirmed to the
 * client was already stored.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "server/Secrets.h"
#include "tests/server/ServerFixture.h"
#include "tests/support/ProgramRun.h"

// POSIX leaves this declaration to the program; it is used to hand the test's environment on to
// the child.
extern char** environ;

namespace tiravel::server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The tiravel-server program as a child process, its output in a log file.
class ServerProcess {
  public:
    // The random part of the name gives a restarted server in the same directory its own log, so
    // the port of the earlier run is not found in it. The constructor returns once the port is
    // known or the wait is over.
    ServerProcess(const std::string& databaseUrl, const std::filesystem::path& directory)
        : log(directory / ("server-" + Secrets::RandomHex(4) + ".log")) {
        const std::vector<std::string> words = {TIRAVEL_SERVER_PROGRAM,
                                                "--listen",
                                                "127.0.0.1:0",
                                                "--db",
                                                databaseUrl,
                                                "--outbox",
                                                (directory / "outbox").string(),
                                                "--title-id",
                                                ServerFixture::kTitleId,
                                                "--realtime-app-id",
                                                ServerFixture::kRealtimeAppId,
                                                "--db-threads",
                                                "2"};
        std::vector<char*> argv;
        for (const std::string& word : words) {
            // posix_spawn wants non-const char pointers. These point into words, which has to stay
            // alive and unchanged until the call, and the list must end with a null pointer.
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        // Has to follow the open: descriptor 2 becomes a copy of 1, which by then is the log, so
        // error output lands there too.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns the error number itself. pid is put back to 0 so that the destructor
        // finds nothing to kill.
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            pid = 0;
            return;
        }
        port = AwaitPort();
    }

    ~ServerProcess() {
        // Signal sets pid to 0 once the process is reaped, so a server the test already ended is
        // left alone. One still running is killed and reaped here, even when a failed assertion
        // leaves the test early.
        if (pid > 0) {
            Signal(SIGKILL);
        }
    }

    std::uint16_t Port() const { return port; }

    // Sends the signal and returns the exit code (or 128 + signal) once the process has ended.
    int Signal(int signal) {
        // Needs a running child: with pid 0, kill would address the test's own process group.
        // waitpid blocks until the child has ended; after SIGKILL the result is 128 + 9 = 137.
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string Log() const {
        // Reads the file afresh on each call. One that cannot be opened gives an empty text, which
        // AwaitPort takes as not ready yet.
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    std::uint16_t AwaitPort() const {
        static const std::regex listening(R"(tiravel-server on 127\.0\.0\.1:(\d+))");
        // 500 tries with 20 ms between them allow about 10 seconds. A result of 0 tells the test
        // that no port was found.
        for (int attempt = 0; attempt < 500; ++attempt) {
            std::smatch match;
            const std::string text = Log();
            if (std::regex_search(text, match, listening)) {
                return static_cast<std::uint16_t>(std::stoi(match[1]));
            }
            std::this_thread::sleep_for(20ms);
        }
        ADD_FAILURE() << "the server did not start:\n" << Log();
        return 0;
    }

    std::filesystem::path log;
    pid_t pid = 0;
    std::uint16_t port = 0;
};

TEST(ServerCommandLine, RefusesAnUnknownDatabaseOrLogLevelWithExitCodeTwo) {
    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } refused[] = {
        {{"--db", "mysql://u@h/db"}, "--db: unknown database \"mysql\""},
        {{"--log-level", "loud"}, "--log-level: unknown level \"loud\""},
    };
    for (const auto& [arguments, says] : refused) {
        // No ServerProcess here, since the program is expected to end on its own, before it
        // listens, with a message that names the option and the refused value.
        const auto result = tiravel::testing::RunProgram(TIRAVEL_SERVER_PROGRAM, arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.back();
        EXPECT_NE(result.output.find(says), std::string::npos) << result.output;
    }
}

class ProcessTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        TIRAVEL_REQUIRE_DATABASE(GetParam());
        database = std::make_unique<TestDatabase>(GetParam());
    }

    // One database and one directory per test, shared by the servers it starts one after the
    // other.
    std::unique_ptr<TestDatabase> database;
    TemporaryDirectory directory;
};

TEST_P(ProcessTest, AcknowledgedWritesSurviveAKillMinusNine) {
    std::string playerId;
    {
        ServerProcess server(database->Url(), directory.Path());
        ASSERT_NE(server.Port(), 0);
        WebSocketTestClient client(server.Port(), "/backend");
        playerId = ServerFixture::SignInGuest(client, "durable-guest");
        for (int write = 1; write <= 30; ++write) {
            // Each write replaces PlayerName and adds a key of its own, so afterwards the name
            // shows the last write and the 30 keys show that none is missing.
            client.Ok("updateUserData", {{"data",
                                          {{"PlayerName", "Guest" + std::to_string(write)},
                                           {"Write" + std::to_string(write), "x"}}}});
        }
        // SIGKILL cannot be caught, so the server gets no chance to save anything on its way out.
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
        client.Ok("buyPack", {{"pack", "chat"}, {"index", 0}, {"reference", "pack-1"}});
        EXPECT_EQ(server.Signal(SIGKILL), 128 + SIGKILL);
    }
    ServerProcess restarted(database->Url(), directory.Path());
    ASSERT_NE(restarted.Port(), 0);
    WebSocketTestClient client(restarted.Port(), "/backend");
    ServerFixture::SignInGuest(client, "buyer");
    const json data = client.Ok("getUserData")["data"];
    // The balance, the bought item and the ledger rows are all read back, so a purchase stored
    // only in part would show up.
    EXPECT_EQ(data["Coins"]["value"], "1000");
    EXPECT_EQ(data["Chats"]["value"], ";'0'");
    const json rows = client.Ok("getLedger")["rows"];
    ASSERT_EQ(rows.size(), 3u) << "the initial coins, the price and the pack";
    EXPECT_EQ(rows[1]["reason"], "buyPack");
    EXPECT_EQ(rows[1]["delta"], -1000);
    // Sending the same reference again is reported as a repeat, which the new process can only
    // know from the database.
    EXPECT_TRUE(client.Ok("buyPack", {{"pack", "chat"}, {"index", 0}, {"reference", "pack-1"}})["repeated"]);
}

TEST_P(ProcessTest, TerminationClosesClientsAndExitsCleanly) {
    ServerProcess server(database->Url(), directory.Path());
    ASSERT_NE(server.Port(), 0);
    WebSocketTestClient client(server.Port(), "/backend");
    ServerFixture::SignInGuest(client, "leaving-guest");
    // Signal blocks until the server has exited, so the client has to await the close on another
    // thread. Exit code 0 sets an orderly stop apart from 128 + 15 = 143, the result of dying from
    // SIGTERM.
    std::thread reader([&client] { EXPECT_TRUE(client.WaitForClose()); });
    EXPECT_EQ(server.Signal(SIGTERM), 0);
    // The thread uses client by reference and must be finished before client goes out of scope.
    reader.join();
    EXPECT_NE(server.Log().find("tiravel-server stopped"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Databases, ProcessTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace tiravel::server::testing
