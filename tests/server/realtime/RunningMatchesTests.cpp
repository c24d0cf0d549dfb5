#include <gtest/gtest.h>

#include "server/RunningMatches.h"

namespace tiravel::server {
namespace {

TEST(RunningMatchesTest, APlayerHoldsASeatFromTheStartUntilItLeavesOrTheMatchEnds) {
    RunningMatches running;
    running.Started("m-1", "room-1", {"ann", "ben", "cat"}, {});
    ASSERT_TRUE(running.SeatOf("ann").has_value());
    EXPECT_EQ(running.SeatOf("ann")->room, "room-1");
    EXPECT_EQ(running.SeatOf("ann")->matchId, "m-1");

    running.Left("m-1", "ann");
    EXPECT_FALSE(running.SeatOf("ann").has_value()) << "a leaver holds no seat";
    EXPECT_TRUE(running.SeatOf("ben").has_value());

    // Ben leaves and starts another match before the first one ends: he keeps the seat of the second.
    running.Left("m-1", "ben");
    running.Started("m-2", "room-2", {"ben"}, {});
    running.Left("m-1", "ben");
    running.Over("m-1");
    EXPECT_FALSE(running.SeatOf("cat").has_value());
    ASSERT_TRUE(running.SeatOf("ben").has_value());
    EXPECT_EQ(running.SeatOf("ben")->matchId, "m-2");
    EXPECT_EQ(running.HostOf("m-1"), nullptr);
}

}  // namespace
}  // namespace tiravel::server
