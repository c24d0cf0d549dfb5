/*
 * Runs real server processes against one Redis and checks, over their client connections and by
 * reading Redis directly, that a room lives on one server at a time. The fixture starts Redis, a
 * database and a server whose room leases last 1000 ms, plus a client of its own for looking at
 * leases. Guests sign in, create or join rooms and raise events; tests then stop a server, take
 * its lease or add a second server and watch what members receive.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "server/realtime/RedisRoomDirectory.h"
#include "server/redis/RedisLease.h"
#include "tests/server/ServerFixture.h"
#include "tests/server/ServerProcess.h"
#include "tests/server/WebSocketTestClient.h"
#include "tests/server/redis/RedisServer.h"

namespace tiravel::server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A guest signed in on /backend and connected to /realtime of one server process.
struct RealtimeGuest {
    WebSocketTestClient backend;
    WebSocketTestClient realtime;

    // The order is fixed: signing in on the backend gives the user id, the same connection then
    // gets the token, and the realtime connection presents both.
    RealtimeGuest(std::uint16_t port, const std::string& customId)
        : backend(port, "/backend"), realtime(port, "/realtime") {
        const std::string id = ServerFixture::SignInGuest(backend, customId);
        const std::string token =
            backend.Ok("getRealtimeToken", {{"appId", ServerFixture::kRealtimeAppId}}).value("token", "");
        realtime.Ok("connect", {{"appId", ServerFixture::kRealtimeAppId},
                                {"gameVersion", "1.4"},
                                {"userId", id},
                                {"auth", {{"username", id}, {"Token", token}}}});
    }

    // Sent without waiting for an answer, so that it also works while the server is stopped and
    // cannot give one.
    void Raise(int code) {
        realtime.SendText(
            json{{"id", 0}, {"op", "raiseEvent"}, {"args", {{"code", code}, {"content", "6;0"}}}}.dump());
    }
};

class ServerRoomLease : public ::testing::Test {
  protected:
    RedisServer redis;
    TestDatabase database{"sqlite"};
    TemporaryDirectory directory;
    ServerProcess server{
        database.Url(), directory.Path(), {"--redis", redis.Url(), "--room-lease-ms", "1000"}};
    RedisClient client{RedisAddress::Parse(redis.Url())};
    RedisLeases leases{client};

    // The version has to equal the gameVersion that guests connect with, or the lookup would name
    // another lease.
    static std::string LeaseOf(const std::string& room) {
        return RedisRoomDirectory::RoomLeaseName("1.4", room);
    }
};

TEST_F(ServerRoomLease, ARoomHoldsItsLeaseWhileItRunsAndGivesItUpWhenItEnds) {
    RealtimeGuest ann(server.Port(), "ann");
    const std::string room = ann.realtime.Ok("createRoom", {{"maxPlayers", 2}})["room"].value("name", "");
    std::this_thread::sleep_for(2500ms);  // past two limits: renewed
    EXPECT_NE(leases.Holder(LeaseOf(room)), std::nullopt) << server.Log();
    // Still the first epoch: a lease that had lapsed and been taken anew would count 2, as in the
    // next test.
    EXPECT_EQ(leases.Epoch(LeaseOf(room)), 1u);
    RedisRoomDirectory shared(client, 10s);
    EXPECT_EQ(shared.HostOf("1.4", room), leases.Holder(LeaseOf(room))) << "every room is in the directory";
    ann.realtime.Ok("leaveRoom");
    // The lease may be given up shortly after the answer to leaveRoom, so this polls up to 50
    // times, 20 ms apart.
    for (int wait = 0; wait < 50 && leases.Holder(LeaseOf(room)); ++wait) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(leases.Holder(LeaseOf(room)), std::nullopt) << "given up, not left to run out";
    EXPECT_EQ(shared.HostOf("1.4", room), std::nullopt);
    EXPECT_EQ(client.Command({"EXISTS", "tiravel:room:1.4:" + room}).integer, 0) << "nothing left behind";
}

// The server is stopped (SIGSTOP) past its room's lease while another process picks the room up; an
// event sent meanwhile waits in its socket. Continued, it relays nothing of the room it lost and sends
// its members away.
TEST_F(ServerRoomLease, AServerStoppedPastItsRoomsLeaseRelaysNothingOfItWhenItContinues) {
    RealtimeGuest ann(server.Port(), "ann");
    RealtimeGuest bob(server.Port(), "bob");
    const std::string room = ann.realtime.Ok("createRoom", {{"maxPlayers", 2}})["room"].value("name", "");
    bob.realtime.Ok("joinRoom", {{"name", room}});
    ann.Raise(50);
    // Takes the event off bob's connection too, so that the later check for silence cannot mistake
    // it for one relayed after the stop.
    ASSERT_TRUE(bob.realtime.NextPush("event").has_value()) << "the room serves while its lease is held";
    for (int wait = 0; wait < 50 && !leases.Holder(LeaseOf(room)); ++wait) {
        std::this_thread::sleep_for(10ms);  // a new room serves while it takes its lease
    }
    ASSERT_NE(leases.Holder(LeaseOf(room)), std::nullopt);

    server.Send(SIGSTOP);
    // 1500 ms without a chance to renew exceed the 1000 ms limit, so the lease is free to take.
    // The new holder gets 10 s, longer than the waits of 1 s and 3 s below, so that it still holds
    // the lease at the end.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(leases.Take(LeaseOf(room), "another-server", 10s), 2u) << "picked up at the next epoch";
    ann.Raise(51);
    server.Send(SIGCONT);

    EXPECT_FALSE(bob.realtime.NextPush("event", 1s).has_value()) << "relayed after losing its lease";
    EXPECT_TRUE(bob.realtime.WaitForClose(3s)) << "its members are sent away";
    EXPECT_EQ(leases.Holder(LeaseOf(room)), "another-server") << "and the lease stays with the new host";
    // The newlines on both sides pin the match to a whole line, so a count of 10 or a HELP line
    // does not pass.
    EXPECT_NE(HttpGet(server.AdminPort(), "/metrics").body.find("\ntiravel_room_leases_lost_total 1\n"),
              std::string::npos);
}

// Two servers on one Redis: a private code opened on one is refused on the other while its room runs,
// and the shared directory tells where it is.
TEST_F(ServerRoomLease, APrivateCodeIsOneAmongAllTheServers) {
    TestDatabase otherDatabase("sqlite");
    // It has a database of its own, so the two servers cannot learn of each other's rooms from
    // shared tables.
    ServerProcess other(otherDatabase.Url(), directory.Path(), {"--redis", redis.Url()});
    RealtimeGuest ann(server.Port(), "ann");
    RealtimeGuest cat(other.Port(), "cat");
    const json privateRoom = {{"name", "00471234"}, {"maxPlayers", 4}};
    ann.realtime.Ok("createRoom", privateRoom);
    EXPECT_EQ(cat.realtime.ErrorName("createRoom", privateRoom), "GameIdAlreadyExists")
        << "taken on the other server";
    RedisRoomDirectory shared(client, 10s);
    const std::optional<std::string> host = shared.HostOf("1.4", "00471234");
    ASSERT_TRUE(host.has_value());
    // The slash ends the port: without it, port 4000 would also match 40001.
    EXPECT_TRUE(host->starts_with("127.0.0.1:" + std::to_string(server.Port()) + "/")) << *host;

    ann.realtime.Ok("leaveRoom");
    for (int wait = 0; wait < 50 && shared.HostOf("1.4", "00471234"); ++wait) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(shared.HostOf("1.4", "00471234"), std::nullopt) << "free once its room ended";
    cat.realtime.Ok("createRoom", privateRoom);
}

// A member connected to one server in a room that another server hosts: its server relays its room
// traffic there, both ways, until it leaves.
TEST_F(ServerRoomLease, AMemberOnOneServerPlaysInARoomThatAnotherHosts) {
    TestDatabase otherDatabase("sqlite");
    ServerProcess other(otherDatabase.Url(), directory.Path(), {"--redis", redis.Url()});
    RealtimeGuest ann(server.Port(), "ann");
    RealtimeGuest cat(other.Port(), "cat");
    ann.realtime.Ok("createRoom", {{"name", "00471234"}, {"maxPlayers", 4}});
    const json joined = cat.realtime.Ok("joinRoom", {{"name", "00471234"}});
    EXPECT_EQ(joined["room"].value("name", ""), "00471234") << "typed on the other server" << other.Log();
    const auto entered = ann.realtime.NextPush("playerEntered");
    ASSERT_TRUE(entered.has_value());
    // Kept from the push so that the sender of cat's event can be compared with the number the
    // host gave that member.
    const int catActor = entered->at("data").at("player").value("actorNumber", 0);

    ann.Raise(50);
    const auto toCat = cat.realtime.NextPush("event");
    ASSERT_TRUE(toCat.has_value());
    EXPECT_EQ(toCat->at("data").value("code", 0), 50);
    // The room's creator is actor 1, and the default of 0 makes a missing sender fail.
    EXPECT_EQ(toCat->at("data").value("sender", 0), 1) << "stamped by the room's host";
    cat.Raise(51);
    const auto toAnn = ann.realtime.NextPush("event");
    ASSERT_TRUE(toAnn.has_value());
    EXPECT_EQ(toAnn->at("data").value("code", 0), 51);
    EXPECT_EQ(toAnn->at("data").value("sender", 0), catActor);
    EXPECT_EQ(cat.realtime.Ok("setRoomProperties", {{"properties", {{"k", "v"}}}}).is_null(), false);
    EXPECT_TRUE(ann.realtime.NextPush("roomPropertiesChanged").has_value());

    cat.realtime.Ok("leaveRoom");
    EXPECT_TRUE(cat.realtime.NextPush("connectedToMaster").has_value());
    EXPECT_TRUE(ann.realtime.NextPush("playerLeft").has_value());
    cat.realtime.Ok("joinLobby");  // back on its own server
    // Asked after leaving, so it no longer concerns the room on the other server; a name that no
    // server hosts ends in an error.
    EXPECT_EQ(cat.realtime.ErrorName("joinRoom", {{"name", "nowhere"}}), "GameDoesNotExist");
}

}  // namespace
}  // namespace tiravel::server::testing
