/*
 * Checks leases kept in Redis, from single takes and renewals up to a renewer that keeps many
 * alive and a host process that is stopped past its limit. The tests run against real time, so
 * each sleep is chosen against the lease limit of its test: change one and the other has to
 * follow. A holder has to notice a loss by itself, through Held() and the callback given to Take.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "server/Metrics.h"
#include "server/redis/LeaseRenewer.h"
#include "tests/server/redis/RedisServer.h"

namespace tiravel::server::testing {
namespace {

using namespace std::chrono_literals;

class LeaseTest : public ::testing::Test {
  protected:
    // The order of these members matters: the client needs the server's URL and the leases need
    // the client, and they are destroyed in reverse.
    RedisServer redis;
    RedisClient client{RedisAddress::Parse(redis.Url()), {2, 300ms}};
    RedisLeases leases{client};
};

TEST_F(LeaseTest, OneHolderAtATimeAndEveryTakeRaisesTheEpoch) {
    EXPECT_EQ(leases.Epoch("room:1.4:a"), 0u);
    EXPECT_EQ(leases.Take("room:1.4:a", "p1", 200ms), 1u);
    EXPECT_EQ(leases.Take("room:1.4:a", "p2", 200ms), std::nullopt) << "held";
    EXPECT_EQ(leases.Take("room:1.4:a", "p1", 200ms), 1u) << "its holder keeps it and its epoch";
    EXPECT_FALSE(leases.Renew("room:1.4:a", "p2", 200ms));
    leases.Release("room:1.4:a", "p2");
    EXPECT_EQ(leases.Holder("room:1.4:a"), "p1") << "only its holder gives it up";

    // Counted from p1's last take, 300 ms is 100 ms past the limit.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(leases.Holder("room:1.4:a"), std::nullopt) << "not renewed, it ran out";
    EXPECT_FALSE(leases.Renew("room:1.4:a", "p1", 200ms)) << "and a late renewal does not bring it back";
    EXPECT_EQ(leases.Take("room:1.4:a", "p2", 200ms), 2u) << "the pick-up raises the epoch";
    EXPECT_FALSE(leases.Renew("room:1.4:a", "p1", 200ms));
    leases.Release("room:1.4:a", "p2");
    EXPECT_EQ(leases.Holder("room:1.4:a"), std::nullopt);
    EXPECT_EQ(leases.Epoch("room:1.4:a"), 2u) << "the epoch outlives the lease";
}

TEST_F(LeaseTest, ARenewerKeepsManyLeasesFarPastTheLimitInOneRoundTripEachTimeAndGivesThemUp) {
    std::atomic<int> lost{0};
    // Read first and subtracted later, so renewals from earlier tests in this process do not
    // count.
    const std::uint64_t renewalsBefore = Metrics().redisLatency.For("lease_renew").Read().count;
    {
        // The inner block ends the renewer before the checks that follow it, which look at what
        // its destruction leaves in Redis.
        LeaseRenewer renewer(leases, "p1", 600ms);
        std::vector<std::shared_ptr<HeldLease>> held;
        for (int room = 0; room < 100; ++room) {
            held.push_back(renewer.Take("room:1.4:" + std::to_string(room), [&] { ++lost; }));
            ASSERT_NE(held.back(), nullptr);
        }
        LeaseRenewer other(leases, "p2", 600ms);
        EXPECT_EQ(other.Take("room:1.4:7", nullptr), nullptr) << "held by p1";
        std::this_thread::sleep_for(2s);  // past three limits
        EXPECT_TRUE(std::all_of(held.begin(), held.end(), [](const auto& lease) { return lease->Held(); }));
        EXPECT_EQ(leases.Holder("room:1.4:99"), "p1");
        // Giving a lease up is not losing it: the callback stays silent, as the zero count below
        // shows.
        renewer.Release(held[0]);
        EXPECT_FALSE(held[0]->Held());
        EXPECT_EQ(leases.Holder("room:1.4:0"), std::nullopt) << "given up when its room ended";
    }
    EXPECT_EQ(leases.Holder("room:1.4:99"), std::nullopt) << "all given up when the renewer stops";
    EXPECT_EQ(lost, 0);
    const std::uint64_t renewals = Metrics().redisLatency.For("lease_renew").Read().count - renewalsBefore;
    // A renewal every 200 ms makes about 10 in the 2 s sleep, so 6 leaves room for a slow machine.
    // One trip per lease would make about 1000.
    EXPECT_GE(renewals, 6u) << "three times per limit";
    EXPECT_LE(renewals, 20u) << "one round trip for all the leases each time, not one per lease";
}

// Cut off from Redis, the holder cannot know whether someone took over: it stops by its own clock.
TEST_F(LeaseTest, ALeaseThatCannotBeRenewedIsNoLongerHeldWithinTheLimit) {
    std::atomic<int> lost{0};
    LeaseRenewer renewer(leases, "p1", 300ms);
    const auto lease = renewer.Take("room:1.4:c", [&] { ++lost; });
    ASSERT_NE(lease, nullptr);
    redis.Pause();
    std::this_thread::sleep_for(350ms);
    EXPECT_FALSE(lease->Held()) << "not held past the limit without a confirmed renewal";
    std::this_thread::sleep_for(300ms);
    redis.Resume();
    std::this_thread::sleep_for(200ms);
    // Several renewals may fail during the pause, yet the callback runs once.
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(lease->Held()) << "lost for good, even with Redis back";
}

// The host of a room as a child process that relays while its keeper holds the lease, writing one
// line per relay and "lost" when its keeper tells it. Stopped (SIGSTOP) past its lease while another
// process picks the room up, it relays nothing once it runs again.
TEST_F(LeaseTest, AHostStoppedPastItsLeaseServesNothingWhenItContinues) {
    // The path is fixed before the fork, so parent and child share it, while the process id keeps
    // parallel runs apart.
    const std::filesystem::path journal =
        std::filesystem::temp_directory_path() / ("host-" + std::to_string(getpid()));
    std::filesystem::remove(journal);
    const pid_t host = fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        // The child opens its own connection, since two processes on one inherited socket would
        // mix up their replies.
        RedisClient own(RedisAddress::Parse(redis.Url()), {2, 300ms});
        RedisLeases ownLeases(own);
        std::ofstream out(journal);
        std::atomic<bool> lost{false};
        LeaseRenewer renewer(ownLeases, "host-a", 300ms);
        const auto lease = renewer.Take("room:1.4:d", [&] { lost = true; });
        // The tick limit ends the child after some 2.5 s of running even if the loss is never
        // reported.
        for (int tick = 0; tick < 500 && lease != nullptr && !lost; ++tick) {
            if (lease->Held()) {
                // std::endl flushes each line, so the parent can read it at once and _exit drops
                // nothing.
                out << "relayed " << lease->Epoch() << std::endl;
            }
            std::this_thread::sleep_for(5ms);
        }
        out << (lost ? "lost" : "ended") << std::endl;
        // Leaves without running destructors or returning into the test runner, as the copied
        // fixture belongs to the parent.
        _exit(0);
    }
    const auto lines = [&] {
        std::ifstream in(journal);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    for (int wait = 0; wait < 200 && lines().find("relayed 1") == std::string::npos; ++wait) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_NE(lines().find("relayed 1"), std::string::npos) << "the host serves while it holds the lease";
    kill(host, SIGSTOP);
    // 150 ms past the 300 ms limit, so Redis has let the lease run out before host-b asks for it.
    std::this_thread::sleep_for(450ms);
    const std::optional<std::uint64_t> pickUp = leases.Take("room:1.4:d", "host-b", 5s);
    EXPECT_EQ(pickUp, 2u) << "another process picks the room up at a higher epoch";
    // Taken while the child is still stopped, so what follows this length in the journal was
    // written after SIGCONT.
    const std::string beforeContinue = lines();
    kill(host, SIGCONT);
    int status = 0;
    // Waiting for the child to exit makes the journal complete before it is read.
    waitpid(host, &status, 0);
    const std::string after = lines().substr(beforeContinue.size());
    EXPECT_EQ(after, "lost\n") << "the continued host relayed after losing its lease";
    EXPECT_EQ(leases.Holder("room:1.4:d"), "host-b") << "and did not release what it no longer held";
    std::filesystem::remove(journal);
}

}  // namespace
}  // namespace tiravel::server::testing
