/*
 * Covers what an operator meets when running the server: the configuration file, the metrics, the
 * health and readiness pages, the drain on SIGTERM, the admin port and the JSON log. The
 * configuration tests parse in this process, or run the program and look at its exit code; most
 * others start a real server on a temporary database and speak to it over WebSocket and HTTP.
 * Player signs a guest in on one socket and uses the token from there to connect the other. Scrape
 * reads the metrics page into maps, so that a test can compare the numbers before and after its
 * traffic.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <thread>

#include "server/CommandLine.h"
#include "server/Metrics.h"
#include "tests/server/ServerFixture.h"
#include "tests/server/ServerProcess.h"
#include "tests/support/ProgramRun.h"

namespace tiravel::server::testing {
namespace {

namespace beast = boost::beast;
using nlohmann::json;
using namespace std::chrono_literals;

// The stream is a temporary, so the file is closed and its text written out before the path is
// returned. The name is fixed: a second call with the same directory replaces the first file.
std::filesystem::path WriteFile(const TemporaryDirectory& directory, const std::string& text) {
    const std::filesystem::path path = directory.Path() / "tiravel-server.toml";
    std::ofstream(path) << text;
    return path;
}

// Puts --config before the given arguments, which are taken by value so that the caller's list
// stays as it was.
CommandLine ParseWithConfig(const std::filesystem::path& config, std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), {"--config", config.string()});
    return CommandLine::Parse(arguments);
}

TEST(ConfigFile, SetsEveryKindOfOptionAndTheCommandLineOverridesIt) {
    TemporaryDirectory directory;
    // The keys are the command line's option names without their dashes. Between them the lines
    // cover strings, whole numbers, a boolean and a comment.
    const auto config = WriteFile(directory, R"(# the operator's file
db = "postgresql:///tiravel?host=/run/postgresql"
listen = "0.0.0.0:7350"
admin-listen = "127.0.0.1:9350"
threads = 3
requests-per-second = 20
social-stand-in = true
log-format = "json"
log-level = "warn"
drain-seconds = 120
)");
    const CommandLine fromFile = ParseWithConfig(config);
    EXPECT_EQ(fromFile.config.databaseUrl, "postgresql:///tiravel?host=/run/postgresql");
    EXPECT_EQ(fromFile.config.listenHost, "0.0.0.0");
    EXPECT_EQ(fromFile.AdminPort(), 9350);
    EXPECT_EQ(fromFile.config.networkThreads, 3u);
    EXPECT_EQ(fromFile.config.limits.requestsPerSecond, 20);
    EXPECT_TRUE(fromFile.config.socialStandIn);
    EXPECT_EQ(fromFile.logFormat, CommandLine::LogFormat::Json);
    EXPECT_EQ(fromFile.logLevel, "warn");
    EXPECT_EQ(fromFile.drainTime, 120s);

    // Before or after --config on the command line, an option wins over the file.
    const CommandLine overridden =
        CommandLine::Parse({"--threads", "5", "--config", config.string(), "--db", "sqlite:other.db"});
    EXPECT_EQ(overridden.config.networkThreads, 5u);
    EXPECT_EQ(overridden.config.databaseUrl, "sqlite:other.db");
    EXPECT_EQ(overridden.logLevel, "warn");
}

TEST(ConfigFile, RefusesUnknownKeysWrongTypesAndBadValuesNamingTheKey) {
    // `says` is a part of the expected message, and ":2:" in it is the line of the file at fault.
    // "threads = 0" has the right type and fails at the range check, which is why its message
    // names both the key and the option. The "config" key is refused, so one file cannot lead to
    // another. In the last row the file is empty and the port clash comes from the arguments
    // alone.
    const struct {
        std::string file;
        std::vector<std::string> arguments;
        std::string says;
    } refused[] = {
        {"colour = \"blue\"\n", {}, ":1: unknown key \"colour\""},
        {"db = \"sqlite:a.db\"\nconfig = \"other.toml\"\n", {}, ":2: unknown key \"config\""},
        {"threads = \"4\"\n", {}, "\"threads\" must be a whole number"},
        {"db = 5\n", {}, "\"db\" must be a string"},
        {"social-stand-in = \"yes\"\n", {}, "\"social-stand-in\" must be true or false"},
        {"threads = 0\n", {}, "\"threads\": --threads needs a number from 1 to 256"},
        {"log-format = \"xml\"\n", {}, "\"log-format\": --log-format: unknown format \"xml\""},
        {"[server]\nthreads = 2\n", {}, "\"server\" must be a string, a whole number or true/false"},
        {"threads = 1.5\n", {}, "\"threads\" must be a string, a whole number or true/false"},
        {"threads =\n", {}, ":1: "},
        {"listen = \"0.0.0.0:7400\"\nadmin-listen = \"127.0.0.1:7400\"\n", {}, "a port of its own"},
        {"", {"--listen", "127.0.0.1:7400", "--admin-listen", "127.0.0.1:7400"}, "a port of its own"},
    };
    for (const auto& [file, arguments, says] : refused) {
        TemporaryDirectory directory;
        const auto config = WriteFile(directory, file);
        // Caught by hand rather than with EXPECT_THROW because the message is checked too. An
        // exception of another type is not caught here and fails the test.
        try {
            ParseWithConfig(config, arguments);
            ADD_FAILURE() << "accepted: " << file;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(says), std::string::npos) << error.what();
        }
    }
}

TEST(ConfigFile, AMissingFileOrABadKeyStopsTheProgramWithExitCodeTwo) {
    TemporaryDirectory directory;
    const auto config = WriteFile(directory, "threads = 2\nsign-in-limit = 5\n");
    // The first file exists and has a bad key on its second line; the second was never written.
    // Both must end the program with code 2 and a message that names what was wrong.
    for (const auto& [file, says] : {std::pair{config.string(), std::string("unknown key \"sign-in-limit\"")},
                                     {(directory.Path() / "missing.toml").string(), "missing.toml"}}) {
        const auto result = tiravel::testing::RunProgram(TIRAVEL_SERVER_PROGRAM, {"--config", file});
        EXPECT_EQ(result.exitCode, 2) << result.output;
        EXPECT_NE(result.output.find(says), std::string::npos) << result.output;
    }
}

// Names past the table's capacity, and names too long for it, are counted together under "other".
TEST(LabelledSeries, NamesBeyondTheCapacityOrTooLongAreCountedUnderOther) {
    // Room for eight names, of which "other" takes one, so the first seven new names get a counter
    // of their own.
    auto series = std::make_unique<LabelledSeries<Counter, 8>>();
    for (int i = 0; i < 20; ++i) {
        series->For("name-" + std::to_string(i)).Add();
    }
    series->For(std::string(200, 'x')).Add();
    series->For("name-3").Add();
    std::map<std::string, std::uint64_t> counted;
    series->ForEach(
        [&](std::string_view name, const Counter& counter) { counted[std::string(name)] = counter.Value(); });
    EXPECT_EQ(counted.size(), 8u);
    EXPECT_EQ(counted["name-3"], 2u);
    // name-0 to name-6 have their own counters, so 13 of the 20 names fall to "other", and the
    // name of 200 letters makes 14. name-3 came early enough to keep its counter, which is why its
    // second count is found there.
    EXPECT_EQ(counted["other"], 20u - 7u + 1u);
}

// A scrape of /metrics: each sample by its name and labels, and the declared type of each family.
struct Scrape {
    // Keyed by everything before the value, labels included and exactly as printed, for example
    // tiravel_errors_total{name="GameDoesNotExist"}.
    std::map<std::string, double> samples;
    std::map<std::string, std::string> types;

    // Fetches and parses the page in one go. The checks are EXPECT because GoogleTest's fatal
    // ASSERT cannot be used in a constructor, so parsing goes on even after a bad status.
    explicit Scrape(std::uint16_t adminPort) {
        const HttpResult response = HttpGet(adminPort, "/metrics");
        EXPECT_EQ(response.status, 200);
        EXPECT_NE(response.contentType.find("text/plain; version=0.0.4"), std::string::npos);
        std::istringstream lines(response.body);
        for (std::string line; std::getline(lines, line);) {
            // The prefix is seven characters long; what follows is the family's name and then its
            // type.
            if (line.starts_with("# TYPE ")) {
                std::istringstream words(line.substr(7));
                std::string name, type;
                words >> name >> type;
                types[name] = type;
            } else if (!line.empty() && line[0] != '#') {
                // Split at the last space, because a label's value may hold spaces itself. This
                // relies on the value ending the line, with no timestamp after it.
                const std::size_t space = line.rfind(' ');
                samples[line.substr(0, space)] = std::stod(line.substr(space + 1));
            }
        }
    }

    // A sample that is not on the page reads as 0, so a difference works even when a labelled
    // series first appears between two scrapes. A misspelt name reads as 0 too, so check the
    // spelling when a test expects 0.
    double operator[](const std::string& key) const {
        const auto found = samples.find(key);
        return found == samples.end() ? 0 : found->second;
    }
};

// A guest signed in on /backend and connected to /realtime.
struct Player {
    std::string id;
    std::unique_ptr<WebSocketTestClient> backend;
    std::unique_ptr<WebSocketTestClient> realtime;

    // Both sockets are opened by the initialisers, before anyone signs in. The id is set in the
    // body because it comes from a call on the backend socket.
    Player(std::uint16_t port, const std::string& customId)
        : backend(std::make_unique<WebSocketTestClient>(port, "/backend")),
          realtime(std::make_unique<WebSocketTestClient>(port, "/realtime")) {
        id = ServerFixture::SignInGuest(*backend, customId);
        // The realtime side accepts the player by this token, so the sign-in and this call have to
        // come before "connect". The token is asked for with the same app id that is used to
        // connect.
        const std::string token =
            backend->Ok("getRealtimeToken", {{"appId", ServerFixture::kRealtimeAppId}}).value("token", "");
        realtime->Ok("connect", {{"appId", ServerFixture::kRealtimeAppId},
                                 {"gameVersion", "1.4"},
                                 {"userId", id},
                                 {"auth", {{"username", id}, {"Token", token}}}});
    }
};

// Keeps just the realtime socket. The temporary Player ends with this statement and takes its
// backend socket and id with it, so the guest stays connected to /realtime alone.
std::unique_ptr<WebSocketTestClient> RealtimePlayer(std::uint16_t port, const std::string& customId) {
    return std::move(Player(port, customId).realtime);
}

// Gives the request as text, which the tests pass to SendText; they judge it by the push that
// reaches the other player.
std::string RaiseEvent(int code) {
    return json{{"id", 0}, {"op", "raiseEvent"}, {"args", {{"code", code}, {"content", "6;0"}}}}.dump();
}

// A name of its own lets this file instantiate the suite for its databases separately from other
// tests on the same base.
class OperatorProcessTest : public ServerProcessTest {};

TEST_P(OperatorProcessTest, MetricsCountRequestsRoomsAndRelayedEventsInPrometheusText) {
    ServerProcess server(database->Url(), directory.Path());
    ASSERT_NE(server.AdminPort(), 0);
    // Taken before any player connects, as the base for the counters that are compared by
    // difference below.
    const Scrape before(server.AdminPort());
    // The types must be declared before there is any traffic. A missing family shows up as "none"
    // in the failure instead of throwing from at().
    for (const auto& [name, type] :
         std::map<std::string, std::string>{{"tiravel_connections_open", "gauge"},
                                            {"tiravel_connections_accepted_total", "counter"},
                                            {"tiravel_rooms_open", "gauge"},
                                            {"tiravel_matches_running", "gauge"},
                                            {"tiravel_matches_finished_total", "counter"},
                                            {"tiravel_events_relayed_total", "counter"},
                                            {"tiravel_request_duration_seconds", "histogram"},
                                            {"tiravel_database_duration_seconds", "histogram"},
                                            {"tiravel_errors_total", "counter"}}) {
        EXPECT_EQ(before.types.count(name) ? before.types.at(name) : "none", type) << name;
    }

    Player ann(server.Port(), "ann");
    Player bob(server.Port(), "bob");
    // Fails on purpose, to give the error counter its one GameDoesNotExist.
    EXPECT_EQ(bob.realtime->Call("joinRoom", {{"name", "no-such-room"}}).at("error").at("name"),
              "GameDoesNotExist");
    ann.realtime->Ok(
        "createRoom",
        {{"name", "table"}, {"maxPlayers", 4}, {"customProperties", {{"m", "ClassicTwoPlayer500"}}}});
    bob.realtime->Ok("joinRoom", {{"name", "table"}});
    // Chat lines: a game room judges its turn events, but relays these as any room does.
    constexpr int kEvents = 7;
    for (int i = 0; i < kEvents; ++i) {
        ann.realtime->SendText(RaiseEvent(175));
    }
    // The scrape has to wait until bob holds all seven events; taken earlier, it could catch the
    // counters while events are still on their way.
    for (int i = 0; i < kEvents; ++i) {
        ASSERT_TRUE(bob.realtime->NextPush("event").has_value());
    }

    const Scrape after(server.AdminPort());
    EXPECT_EQ(after["tiravel_rooms_open"], 1);
    // Two players with two sockets each make four. The requests to the admin port for the scrapes
    // must not be counted among them.
    EXPECT_EQ(after["tiravel_connections_open"], 4);
    EXPECT_EQ(after["tiravel_connections_accepted_total"] - before["tiravel_connections_accepted_total"], 4);
    EXPECT_EQ(after["tiravel_events_relayed_total"], kEvents);
    // As many deliveries as events, because bob is the one other player in the room; a third would
    // double the number.
    EXPECT_EQ(after["tiravel_event_deliveries_total"], kEvents);
    EXPECT_EQ(after["tiravel_errors_total{name=\"GameDoesNotExist\"}"], 1);
    // One sign-in for ann and one for bob.
    EXPECT_EQ(after["tiravel_request_duration_seconds_count{operation=\"loginWithCustomId\"}"], 2);
    EXPECT_GT(after["tiravel_database_duration_seconds_count{kind=\"write\"}"],
              before["tiravel_database_duration_seconds_count{kind=\"write\"}"]);

    // Every histogram's buckets are cumulative: by bound, none below the one before, +Inf the count.
    for (const auto& [family, type] : after.types) {
        if (type != "histogram") {
            continue;
        }
        std::map<std::string, std::map<double, double>> bucketsBySeries;  // labels -> bound -> count
        for (const auto& [key, value] : after.samples) {
            // Splits a key such as
            // tiravel_request_duration_seconds_bucket{operation="joinRoom",le="0.1"} into the
            // labels before le and the bound after it. The mark is five characters long, and stod
            // stops at the closing quote. The comma is part of the mark, so a bucket needs at
            // least one label ahead of le.
            if (const std::size_t le = key.find(",le=\""); key.starts_with(family + "_bucket{")) {
                const std::size_t start = family.size() + std::string_view("_bucket{").size();
                const std::string labels = key.substr(start, le - start);
                bucketsBySeries[labels][std::stod(key.substr(le + 5))] = value;
            }
        }
        // Without this, a histogram that printed no buckets would pass unseen, as the loop below
        // would have nothing to check.
        EXPECT_FALSE(bucketsBySeries.empty()) << family;
        for (const auto& [labels, buckets] : bucketsBySeries) {
            // The inner map is sorted by the bound as a number, not as text, so the counts are met
            // in rising order and +Inf, which stod reads as infinity, comes last.
            double below = 0;
            for (const auto& [bound, count] : buckets) {
                EXPECT_GE(count, below) << family << labels << " le=" << bound;
                below = count;
            }
            EXPECT_EQ(buckets.rbegin()->first, std::numeric_limits<double>::infinity());
            // After the loop `below` holds the count of the last bucket, the one for +Inf, which
            // must equal the _count sample with the same labels.
            EXPECT_EQ(below, after[family + "_count{" + labels + "}"]) << family << labels;
        }
    }
}

TEST_P(OperatorProcessTest, ReadyWhileTheDatabaseAnswersAndNotOnceItIsGone) {
    ServerProcess server(database->Url(), directory.Path());
    ASSERT_NE(server.AdminPort(), 0);
    EXPECT_EQ(HttpGet(server.AdminPort(), "/healthz").status, 200);
    EXPECT_EQ(HttpGet(server.AdminPort(), "/readyz").status, 200);
    // A path the admin port does not know is a 404, so the two answers above are not just what any
    // path gets.
    EXPECT_EQ(HttpGet(server.AdminPort(), "/nothing").status, 404);
    if (GetParam() != "postgresql") {
        return;  // an open SQLite file stays readable to its process whatever happens to its path
    }
    // Removes the database while the server is still running on it. Readiness must turn to 503
    // while /healthz stays at 200: the process lives but cannot serve.
    database->DropInUse();
    const HttpResult gone = HttpGet(server.AdminPort(), "/readyz");
    EXPECT_EQ(gone.status, 503);
    EXPECT_EQ(gone.body, "database unreachable\n");
    EXPECT_EQ(HttpGet(server.AdminPort(), "/healthz").status, 200) << "alive, if not ready";
}

// SIGTERM: the room that runs goes on relaying, no new one opens, /readyz says so, and the process
// exits 0 once the room has ended.
TEST(ServerDrain, RunningRoomsFinishNewOnesAreRefusedAndTheProcessExitsCleanly) {
    TestDatabase database("sqlite");
    TemporaryDirectory directory;
    // Sixty seconds is far longer than the waits below, so an exit within them comes from the room
    // ending and not from the drain limit.
    ServerProcess server(database.Url(), directory.Path(), {"--drain-seconds", "60"});
    ASSERT_NE(server.AdminPort(), 0);
    auto ann = RealtimePlayer(server.Port(), "ann");
    auto bob = RealtimePlayer(server.Port(), "bob");
    // cat connects before the signal, so that what gets refused later is the room and not the
    // connection.
    auto cat = RealtimePlayer(server.Port(), "cat");
    // No name is given, so the server chooses one and bob joins by the name in the reply. With two
    // places, ann and bob fill the room.
    const std::string room = ann->Ok("createRoom", {{"maxPlayers", 2}})["room"].value("name", "");
    bob->Ok("joinRoom", {{"name", room}});

    server.Send(SIGTERM);
    // Sending the signal does not show that it has been handled. The log line does, and the checks
    // after it rely on the drain having begun.
    ASSERT_TRUE(server.AwaitLog("draining"));
    EXPECT_EQ(HttpGet(server.AdminPort(), "/readyz").status, 503);
    // Three requests that could open a room or find one. Each must be answered with the drain as
    // the reason, not with some other error such as no room found.
    for (const auto& [op, args] : {std::pair{"createRoom", json{{"maxPlayers", 2}}},
                                   {"joinRandomRoom", json::object()},
                                   {"joinOrCreateRoom", json{{"maxPlayers", 2}}}}) {
        const json refused = cat->Call(op, args);
        EXPECT_EQ(refused.at("error").value("name", ""), "ServerDraining") << op << refused;
    }
    ann->SendText(RaiseEvent(50));
    EXPECT_TRUE(bob->NextPush("event").has_value()) << "the running room goes on relaying";
    // An empty result means the process is still running after 300 ms, as it should be with the
    // room open.
    EXPECT_FALSE(server.Exit(300ms).has_value()) << "gone while a room was still running";

    // The room ends when both have left, and with it the drain, long before the limit.
    ann->Ok("leaveRoom");
    bob->Ok("leaveRoom");
    EXPECT_EQ(server.Exit(10s), 0) << server.Log();
    EXPECT_NE(server.Log().find("drained: every room has ended"), std::string::npos);
}

TEST(ServerDrain, StopsAtTheDrainLimitWithARoomStillOpen) {
    TestDatabase database("sqlite");
    TemporaryDirectory directory;
    // ann stays in her room, so the one-second limit is what ends the drain. Stopping at the limit
    // still counts as a clean exit with code 0, and the log says how many rooms were left.
    ServerProcess server(database.Url(), directory.Path(), {"--drain-seconds", "1"});
    auto ann = RealtimePlayer(server.Port(), "ann");
    ann->Ok("createRoom", {{"maxPlayers", 2}});
    server.Send(SIGTERM);
    EXPECT_EQ(server.Exit(10s), 0) << server.Log();
    EXPECT_NE(server.Log().find("drain over with 1 rooms open"), std::string::npos) << server.Log();
}

// The default admin address is the port after the players'; when something else holds it the server
// starts anyway, on a free one. A port asked for by name is not given up.
TEST(AdminAddress, ATakenDefaultPortGivesWayToAFreeOneButANamedOneStopsTheStart) {
    namespace net = boost::asio;
    net::io_context io;
    // Port 0 lets the system choose a free port. The acceptor lives to the end of the test, so the
    // port stays taken for both servers below.
    net::ip::tcp::acceptor holder(io, {net::ip::make_address("127.0.0.1"), 0});
    const std::uint16_t taken = holder.local_endpoint().port();
    {
        // The players' port just below the one held: free unless something else took it meanwhile.
        beast::error_code error;
        net::ip::tcp::acceptor probe(io);
        probe.open(net::ip::tcp::v4());
        // Binds with an error code, so a taken port skips the test instead of failing it. The
        // probe is closed at the end of this block, which frees the port for the server.
        probe.bind({net::ip::make_address("127.0.0.1"), static_cast<std::uint16_t>(taken - 1)}, error);
        if (error) {
            GTEST_SKIP() << "port " << taken - 1 << " is in use";
        }
    }
    TestDatabase database("sqlite");
    TemporaryDirectory directory;
    const std::string players = "127.0.0.1:" + std::to_string(taken - 1);
    {
        // With the players on taken - 1, the default admin port would be the one held. The block
        // keeps this server's life short, because the next program asks for the same players' port
        // and must fail over its admin port alone.
        ServerProcess server(database.Url(), directory.Path(), {"--listen", players});
        EXPECT_NE(server.AdminPort(), 0);
        EXPECT_NE(server.AdminPort(), taken);
        EXPECT_EQ(HttpGet(server.AdminPort(), "/healthz").status, 200);
    }
    // Run as a plain child program, so the database and the outbox have to be given here by hand.
    tiravel::testing::ChildProgram named(
        TIRAVEL_SERVER_PROGRAM,
        {"--listen", players, "--db", database.Url(), "--outbox", (directory.Path() / "outbox").string(),
         "--admin-listen", "127.0.0.1:" + std::to_string(taken)});
    const auto ended = named.WaitFor(10s);
    ASSERT_TRUE(ended.has_value()) << "started on a named admin port that was taken";
    // Code 1 for an address that cannot be had, as against code 2 for options that cannot be
    // understood.
    EXPECT_EQ(ended->exitCode, 1) << ended->output;
}

TEST(JsonLogLines, EveryLineIsAnObjectWithTimeLevelAndMessage) {
    TestDatabase database("sqlite");
    TemporaryDirectory directory;
    ServerProcess server(database.Url(), directory.Path(), {"--log-format", "json"});
    ASSERT_NE(server.Port(), 0);
    // Signal gives back the exit code, so the process has ended by the time the log is read, and
    // the lines of its shutdown are checked as well.
    EXPECT_EQ(server.Signal(SIGINT), 0);
    std::istringstream lines(server.Log());
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        // With exceptions turned off, a line that is no JSON gives a discarded value, which fails
        // the object check below with the line shown.
        const json object = json::parse(line, nullptr, false);
        ASSERT_TRUE(object.is_object()) << line;
        EXPECT_TRUE(object["time"].get<std::string>().ends_with("Z")) << line;
        EXPECT_TRUE(object["level"].is_string()) << line;
        EXPECT_TRUE(object["message"].is_string()) << line;
    }
    // An empty log would pass the loop without a single check.
    EXPECT_GT(count, 3);
    EXPECT_NE(server.Log().find(R"("message":"tiravel-server on 127.0.0.1:)"), std::string::npos);
}

// The last argument names each run after its database, so a failure shows "sqlite" or "postgresql"
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Databases, OperatorProcessTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace tiravel::server::testing
