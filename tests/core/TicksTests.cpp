/*
 * Checks the conversion of dates and clock times into ticks of 100 nanoseconds counted from the
 * first day of year 1, in local time. InTimeZone changes the zone of the whole process while it is
 * in scope, so that expected values do not depend on the machine.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/Ticks.h"
#include "platform/Engine.h"

namespace tiravel {
namespace {

TEST(Ticks, CountHundredNanosecondIntervalsSinceTheYearOne) {
    EXPECT_EQ(TicksFromLocalDateTime(1, 1, 1), 0);
    EXPECT_EQ(TicksFromLocalDateTime(2000, 1, 1), 630822816000000000);
    EXPECT_EQ(TicksFromLocalDateTime(1970, 1, 1), 621355968000000000);
    // 2024 is a leap year, so the two moments are exactly one day apart.
    EXPECT_EQ(
        TicksFromLocalDateTime(2024, 2, 29, 12, 30, 15) - TicksFromLocalDateTime(2024, 2, 28, 12, 30, 15),
        86400 * kTicksPerSecond);
}

// Switches the process's time zone for one test.
struct InTimeZone {
    explicit InTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            previous = old;
        }
        setenv("TZ", zone, 1);
        // The C library takes up a changed TZ through tzset, so it follows both the change and the
        // restoring.
        tzset();
    }
    ~InTimeZone() {
        previous.empty() ? unsetenv("TZ") : setenv("TZ", previous.c_str(), 1);
        tzset();
    }
    std::string previous;
};

TEST(Ticks, AMomentIsCountedInTheDevicesLocalTime) {
    const auto moment = std::chrono::system_clock::from_time_t(946684800);  // 2000-01-01 00:00 UTC
    {
        InTimeZone utc("UTC0");
        EXPECT_EQ(TicksAt(moment), 630822816000000000);
    }
    {
        // POSIX zones have the sign reversed: -5:30 lies east of UTC, so local time is 19800
        // seconds ahead.
        InTimeZone india("IST-5:30");
        EXPECT_EQ(TicksAt(moment), 630822816000000000 + (5 * 3600 + 1800) * kTicksPerSecond);
    }
}

TEST(Ticks, NowComesFromTheEnginesWallClock) {
    InTimeZone utc("UTC0");
    Engine engine;
    engine.wallClock().SetFixed(std::chrono::system_clock::from_time_t(946684800));
    EXPECT_EQ(CurrentTicksText(), "630822816000000000");
}

}  // namespace
}  // namespace tiravel
