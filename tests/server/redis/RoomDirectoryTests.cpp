/*
 * Checks that several service processes sharing one Redis agree on who hosts a room, who sits at a
 * waiting table and who holds a private code. Process stands for one of them, with a client and a
 * directory of its own inside the same test program, so what two of them agree on has passed
 * through Redis. The tests go from concurrent seats, through returned seats and claimed codes, to
 * leases that run out.
 */
#include <gtest/gtest.h>

#include <barrier>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/Secrets.h"
#include "server/realtime/RedisRoomDirectory.h"
#include "tests/server/redis/RedisServer.h"

namespace tiravel::server::testing {
namespace {

using namespace std::chrono_literals;

const std::string kVersion = "1.4";
const std::string kFilter = "ClassicFourPlayer500";

// One process of the service as the directory sees it: its own connections and its own address.
struct Process {
    Process(const RedisServer& redis, std::string host, std::chrono::milliseconds leaseLimit = 10s)
        : client(RedisAddress::Parse(redis.Url())), directory(client, leaseLimit), host(std::move(host)) {}

    // A seat at a waiting table comes back with that table's name and its opener's host, so the
    // answer may name a host other than this process.
    RoomPlace TakeSeat(const std::string& filter = kFilter, int seats = 4) {
        return directory.TakeTableSeat(kVersion, filter, seats, Secrets::RandomHex(8), host,
                                       Secrets::RandomHex(8));
    }

    // Declared before directory, which is constructed with it.
    RedisClient client;
    RedisRoomDirectory directory;
    std::string host;
};

TEST(SharedRoomDirectory, SixteenPlayersOnFourProcessesFillExactlyFourTablesOfFour) {
    RedisServer redis;
    std::vector<std::unique_ptr<Process>> processes;
    for (int i = 0; i < 4; ++i) {
        processes.push_back(std::make_unique<Process>(redis, "127.0.0.1:" + std::to_string(7400 + i)));
    }
    std::mutex mutex;
    std::map<std::string, std::vector<RoomPlace>> seatsByRoom;
    // Holds the threads until all 16 have arrived, so that the takes overlap instead of running
    // one after another.
    std::barrier start(16);
    std::vector<std::thread> players;
    for (int player = 0; player < 16; ++player) {
        players.emplace_back([&, player] {
            start.arrive_and_wait();  // all at once, four on each process
            const RoomPlace place = processes[player % 4]->TakeSeat();
            const std::lock_guard lock(mutex);
            seatsByRoom[place.name].push_back(place);
        });
    }
    for (std::thread& player : players) {
        player.join();
    }
    ASSERT_EQ(seatsByRoom.size(), 4u);
    for (const auto& [name, seats] : seatsByRoom) {
        EXPECT_EQ(seats.size(), 4u) << name;
        // The other three must have found the table waiting; a second opener would mean two
        // processes set out to host one name.
        EXPECT_EQ(
            std::count_if(seats.begin(), seats.end(), [](const RoomPlace& seat) { return seat.opened; }), 1)
            << "one opener per table";
        for (const RoomPlace& seat : seats) {
            EXPECT_EQ(seat.host, seats.front().host) << "every seat of " << name << " names one host";
        }
    }
    EXPECT_TRUE(processes[0]->TakeSeat().opened) << "all four tables are full";
    EXPECT_TRUE(processes[1]->TakeSeat("ClassicFourPlayer1000").opened) << "another stake never matches";
}

TEST(SharedRoomDirectory, AReturnedSeatIsOfferedAgainUntilTheTableCloses) {
    RedisServer redis;
    Process a(redis, "a:1");
    Process b(redis, "b:1");
    const RoomPlace table = a.TakeSeat(kFilter, 2);
    ASSERT_TRUE(table.opened);
    EXPECT_EQ(b.TakeSeat(kFilter, 2).name, table.name);
    // Both seats of table are taken, so this opens next with one of its two seats filled. From
    // here next has a free seat too, which makes the take after the return a test of order.
    const RoomPlace next = b.TakeSeat(kFilter, 2);
    EXPECT_TRUE(next.opened) << "full";
    a.directory.ReturnTableSeat(kVersion, table.name);
    EXPECT_EQ(b.TakeSeat(kFilter, 2).name, table.name) << "the oldest waiting table comes first";
    a.directory.ReturnTableSeat(kVersion, table.name);
    a.directory.CloseTable(kVersion, table.name);
    // A seat given back after closing must not put the table on offer again; the take below then
    // gets the free seat of next.
    a.directory.ReturnTableSeat(kVersion, table.name);
    EXPECT_EQ(b.TakeSeat(kFilter, 2).name, next.name) << "a closed table takes nobody";
    EXPECT_EQ(a.directory.HostOf(kVersion, table.name), "a:1") << "closed, the room goes on";
}

TEST(SharedRoomDirectory, APrivateCodeClaimedOnOneProcessIsFoundAndRefusedOnAnother) {
    RedisServer redis;
    Process a(redis, "a:1");
    Process b(redis, "b:1");
    ASSERT_TRUE(a.directory.ClaimName(kVersion, "00471234", a.host, ""));
    EXPECT_EQ(b.directory.HostOfMatch("match-1"), std::nullopt);
    ASSERT_TRUE(a.directory.ClaimName(kVersion, "00471234", a.host, "match-1")) << "its host adds the match";
    // The refusal must also leave no trace of match-2, which the last lookup of this group checks.
    EXPECT_FALSE(b.directory.ClaimName(kVersion, "00471234", b.host, "match-2"))
        << "taken on another process";
    EXPECT_EQ(b.directory.HostOf(kVersion, "00471234"), "a:1");
    EXPECT_EQ(b.directory.HostOfMatch("match-1"), "a:1");
    EXPECT_EQ(b.directory.HostOf("1.3", "00471234"), std::nullopt) << "other versions never meet";
    EXPECT_EQ(b.directory.HostOfMatch("match-2"), std::nullopt);

    b.directory.Forget(kVersion, "00471234", b.host);
    EXPECT_EQ(b.directory.HostOf(kVersion, "00471234"), "a:1") << "only its host forgets a room";
    a.directory.Forget(kVersion, "00471234", a.host);
    EXPECT_EQ(b.directory.HostOf(kVersion, "00471234"), std::nullopt);
    // Forgetting the room drops its match too, though the call names only the room.
    EXPECT_EQ(b.directory.HostOfMatch("match-1"), std::nullopt);
    EXPECT_TRUE(b.directory.ClaimName(kVersion, "00471234", b.host, "match-2")) << "free again once it ended";
}

// A host that stopped renewing its rooms' leases (died, stalled, cut off) leaves no room behind that
// others would join or that would hold a code.
TEST(SharedRoomDirectory, RoomsWhoseLeaseRanOutAreGoneForEveryone) {
    RedisServer redis;
    // Nothing in this test renews, so the 150 ms limit has run out after the 300 ms sleep, while
    // alive keeps its default of 10 s.
    Process gone(redis, "gone:1", 150ms);
    Process alive(redis, "alive:1");
    const RoomPlace stale = gone.TakeSeat();
    ASSERT_TRUE(gone.directory.ClaimName(kVersion, "12345678", gone.host, "match-1"));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(alive.directory.HostOf(kVersion, stale.name), std::nullopt);
    EXPECT_EQ(alive.directory.HostOfMatch("match-1"), std::nullopt);
    const RoomPlace fresh = alive.TakeSeat();
    EXPECT_TRUE(fresh.opened) << "the dead host's waiting table swallows no seat";
    // The second seat lands at fresh, so the expired table no longer stands ahead of it for this
    // filter.
    EXPECT_EQ(alive.TakeSeat().name, fresh.name);
    EXPECT_TRUE(alive.directory.ClaimName(kVersion, "12345678", alive.host, "match-2"));
}

}  // namespace
}  // namespace tiravel::server::testing
