#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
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
        io.restart();
        io.run_for(duration);
    }

    boost::asio::io_context io{1};
    HeartbeatWheel wheel{io};
};

TEST_F(HeartbeatWheelTest, AMemberIsLookedAtOnceWhenItsDelayIsOverOnTheWheelsLoop) {
    const auto member = std::make_shared<CountingMember>();
    wheel.Start();
    wheel.Schedule(member, 600ms);
    RunFor(400ms);
    EXPECT_EQ(member->checks, 0);
    RunFor(1200ms);
    EXPECT_EQ(member->checks, 1);
    EXPECT_EQ(member->thread, std::this_thread::get_id());
    wheel.Stop();
    RunFor(100ms);
}

TEST_F(HeartbeatWheelTest, TheWheelKeepsNoMemberAliveAndLooksAtTheOthers) {
    auto gone = std::make_shared<CountingMember>();
    const auto stays = std::make_shared<CountingMember>();
    wheel.Start();
    wheel.Schedule(gone, HeartbeatWheel::kTick);
    wheel.Schedule(stays, HeartbeatWheel::kTick);
    const std::weak_ptr<CountingMember> watched = gone;
    gone.reset();
    RunFor(1000ms);
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(stays->checks, 1);
    wheel.Stop();
    RunFor(100ms);
}

TEST_F(HeartbeatWheelTest, AStoppedWheelLooksAtNothing) {
    const auto member = std::make_shared<CountingMember>();
    wheel.Start();
    wheel.Schedule(member, HeartbeatWheel::kTick);
    wheel.Stop();
    RunFor(1000ms);
    EXPECT_EQ(member->checks, 0);
}

}  // namespace
}  // namespace tiravel::server
