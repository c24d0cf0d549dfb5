// Public tables shared by several server processes on one database and one Redis: a random join on any
// process takes its seat at the oldest table waiting on any of them, so that a table fills before the
// next one opens, and a member whose table another process hosts plays there through its own process.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/ServerFixture.h"
#include "tests/server/ServerProcess.h"
#include "tests/server/WebSocketTestClient.h"
#include "tests/server/redis/RedisServer.h"

namespace tiravel::server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A guest signed in on one process and connected to its /realtime.
struct TableGuest {
    TableGuest(const ServerProcess& process, const std::string& customId)
        : backend(process.Port(), "/backend"), realtime(process.Port(), "/realtime") {
        id = ServerFixture::SignInGuest(backend, customId);
        const std::string token =
            backend.Ok("getRealtimeToken", {{"appId", ServerFixture::kRealtimeAppId}}).value("token", "");
        realtime.Ok("connect", {{"appId", ServerFixture::kRealtimeAppId},
                                {"gameVersion", "1.4"},
                                {"userId", id},
                                {"auth", {{"username", id}, {"Token", token}}}});
    }

    void Raise(int code, const json& content) {
        realtime.SendText(
            json{{"id", 0}, {"op", "raiseEvent"}, {"args", {{"code", code}, {"content", content}}}}.dump());
    }

    // Drops messages until the event `code` comes; empty when it does not.
    std::optional<json> NextEvent(int code) {
        while (const std::optional<json> message = realtime.Receive()) {
            if (message->value("push", "") == "event" && (*message)["data"]["code"] == code) {
                return (*message)["data"];
            }
        }
        return std::nullopt;
    }

    WebSocketTestClient backend;
    WebSocketTestClient realtime;
    std::string id;
};

class SharedTables : public ::testing::Test {
  protected:
    void Start(std::size_t count, const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> words = {"--redis", redis.Url()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        for (std::size_t process = 0; process < count; ++process) {
            processes.push_back(std::make_unique<ServerProcess>(database.Url(), directory.Path(), words));
        }
    }

    std::string Logs() const {
        std::string logs;
        for (const auto& process : processes) {
            logs += process->Log();
        }
        return logs;
    }

    RedisServer redis;
    TestDatabase database{"sqlite"};
    TemporaryDirectory directory;
    std::vector<std::unique_ptr<ServerProcess>> processes;
};

TEST_F(SharedTables, SixteenPlayersOnFourProcessesFillExactlyFourTablesOfFour) {
    Start(4);
    // Spread unevenly, so that no process could fill its tables with its own players alone.
    constexpr std::array<int, 4> kPlayersOn{6, 5, 3, 2};
    std::vector<std::unique_ptr<TableGuest>> guests;
    for (std::size_t process = 0; process < kPlayersOn.size(); ++process) {
        for (int player = 0; player < kPlayersOn[process]; ++player) {
            guests.push_back(
                std::make_unique<TableGuest>(*processes[process], "guest-" + std::to_string(guests.size())));
        }
    }
    const json table = {{"expectedProperties", {{"t", "four-seat"}}},
                        {"maxPlayers", 4},
                        {"customProperties", {{"t", "four-seat"}}}};
    // All at once: the takes race on the four processes.
    std::vector<json> joined(guests.size());
    std::vector<std::thread> joins;
    for (std::size_t guest = 0; guest < guests.size(); ++guest) {
        joins.emplace_back(
            [&, guest] { joined[guest] = guests[guest]->realtime.Call("joinOrCreateRoom", table); });
    }
    for (std::thread& join : joins) {
        join.join();
    }

    std::map<std::string, std::set<std::string>> seated;  // room name: the guests its host seated
    std::map<std::string, std::size_t> mostPlayers;       // the largest room any of its members was shown
    for (std::size_t guest = 0; guest < guests.size(); ++guest) {
        const json& room = joined[guest]["result"]["room"];
        ASSERT_TRUE(room.is_object()) << joined[guest].dump() << Logs();
        const std::string name = room.value("name", "");
        seated[name].insert(guests[guest]->id);
        mostPlayers[name] = std::max(mostPlayers[name], room["players"].size());
    }
    ASSERT_EQ(seated.size(), 4u) << "a new table only when none waits anywhere";
    for (const auto& [name, members] : seated) {
        EXPECT_EQ(members.size(), 4u) << name;
        EXPECT_EQ(mostPlayers[name], 4u) << name << ": its last member finds the other three there";
    }
}

// The two players of a refereed table, on different processes: the match starts on the table's host
// and answers the forwarded member's roll requests as any other's.
TEST_F(SharedTables, ARefereedTwoSeatTableAcrossTwoProcessesStartsAndRolls) {
    Start(2, {"--time-scale", "4"});  // a turn lasts 5.75 s
    TableGuest ann(*processes[0], "ann");
    TableGuest ben(*processes[1], "ben");
    const json table = {{"expectedProperties", {{"m", "QuickTwoPlayer500"}}},
                        {"maxPlayers", 2},
                        {"customProperties", {{"m", "QuickTwoPlayer500"}}}};
    const std::string room = ann.realtime.Ok("joinOrCreateRoom", table)["room"].value("name", "");
    EXPECT_EQ(ben.realtime.Ok("joinOrCreateRoom", table)["room"].value("name", ""), room)
        << "found from the other process" << Logs();
    for (TableGuest* player : {&ann, &ben}) {
        const std::optional<json> start = player->NextEvent(174);
        ASSERT_TRUE(start) << Logs();
        EXPECT_EQ((*start)["sender"], 0) << "the server's start";
        player->Raise(182, "00112233445566778899aabbccddeeff");
        player->Raise(179, nullptr);
    }
    // The first turn begins once both are ready: then each asks for the roll, and the server rolls for
    // the seat whose turn it is ("value;seat", in the roller's name).
    for (TableGuest* player : {&ann, &ben}) {
        ASSERT_TRUE(player->NextEvent(179)) << "the other's ready" << Logs();
        player->Raise(181, 1);
    }
    const std::optional<json> annSaw = ann.NextEvent(50);
    const std::optional<json> benSaw = ben.NextEvent(50);
    ASSERT_TRUE(annSaw && benSaw) << Logs();
    EXPECT_EQ(*annSaw, *benSaw) << "one roll, seen alike on the host and through the forwarding process";
}

}  // namespace
}  // namespace tiravel::server::testing
