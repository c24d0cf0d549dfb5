/*
 * Drives a HeartbeatWheel on the test's own thread and counts the checks its members get. Each
 * test starts the wheel, schedules members, then lets RunFor work the io_context for a span of
 * real time, so nothing fires between those calls and the counters need no lock.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <optional>
#include <thread>

#include "server/HeartbeatWheel.h"

namespace tiravel::server {
namespace {

using namespace std::chrono_literals;

// Counts its checks and on which thread they ran.
class CountingMember final : public HeartbeatWheel::Member {
  public:
    void HeartbeatDue() override {
        ++checks;
        thread = std::this_thread::get_id();
    }
    int checks = 0;
    std::thread::id thread;
};

class HeartbeatWheelTest : public ::testing::Test {
  protected:
    // Runs the wheel's loop on this thread for `duration`.
    void RunFor(std::chrono::milliseconds duration) {
        // An io_context that ran out of work stays stopped, and run_for would then return at once,
        // so each run restarts it first.
        io.restart();
        io.run_for(duration);
    }

    boost::asio::io_context io{1};
    HeartbeatWheel wheel{io};
};

TEST_F(HeartbeatWheelTest, AMemberIsLookedAtOnceWhenItsDelayIsOverOnTheWheelsLoop) {
    CountingMember member;
    wheel.Start();
    wheel.Schedule(member, 600ms);
    // 400 ms is short of the 600 ms delay; the next run brings the total to 1600 ms, which leaves
    // room for coarse ticks.
    RunFor(400ms);
    EXPECT_EQ(member.checks, 0);
    RunFor(1200ms);
    EXPECT_EQ(member.checks, 1);
    EXPECT_EQ(member.thread, std::this_thread::get_id());
    wheel.Stop();
    RunFor(100ms);
}

TEST_F(HeartbeatWheelTest, SchedulingAgainMovesTheOneCheckInsteadOfAddingOne) {
    CountingMember sooner;
    CountingMember later;
    wheel.Start();
    wheel.Schedule(sooner, 2000ms);
    // Both orders are tried: 2000 ms cut to one tick, and one tick put off to 2000 ms. Had the
    // earlier entry stayed, the 3000 ms run in all would show two checks.
    wheel.Schedule(sooner, HeartbeatWheel::kTick);
    wheel.Schedule(later, HeartbeatWheel::kTick);
    wheel.Schedule(later, 2000ms);
    RunFor(1000ms);
    EXPECT_EQ(sooner.checks, 1);
    EXPECT_EQ(later.checks, 0);
    RunFor(2000ms);
    EXPECT_EQ(sooner.checks, 1);
    EXPECT_EQ(later.checks, 1);
    wheel.Stop();
    RunFor(100ms);
}

TEST_F(HeartbeatWheelTest, AForgottenOrDestroyedMemberLeavesItsSlotAndTheOthersAreStillLookedAt) {
    CountingMember forgotten;
    CountingMember stays;
    std::optional<CountingMember> destroyed(std::in_place);
    wheel.Start();
    wheel.Schedule(forgotten, HeartbeatWheel::kTick);
    wheel.Schedule(*destroyed, HeartbeatWheel::kTick);
    wheel.Schedule(stays, HeartbeatWheel::kTick);
    // Both leave after being scheduled and before the loop first runs, so a stale entry would come
    // due within the 1000 ms.
    HeartbeatWheel::Forget(forgotten);
    destroyed.reset();
    RunFor(1000ms);
    EXPECT_EQ(forgotten.checks, 0);
    EXPECT_EQ(stays.checks, 1);
    wheel.Stop();
    RunFor(100ms);
}

TEST_F(HeartbeatWheelTest, AStoppedWheelLooksAtNothing) {
    CountingMember member;
    wheel.Start();
    wheel.Schedule(member, HeartbeatWheel::kTick);
    wheel.Stop();
    RunFor(1000ms);
    EXPECT_EQ(member.checks, 0);
}

}  // namespace
}  // namespace tiravel::server
