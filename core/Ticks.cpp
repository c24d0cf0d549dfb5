/*
 * Converts calendar dates and clock moments to Ticks: a day count times 86400 gives seconds, which
 * are scaled to ticks, and a moment is first broken into local calendar fields so that the
 * device's time zone is included.
 */
#include "core/Ticks.h"

#include <chrono>
#include <ctime>

#include "platform/Engine.h"

namespace tiravel {
namespace {

// Days from 0001-01-01 to the date (Howard Hinnant's days-from-civil, shifted to the year 1).
std::int64_t DaysFromYearOne(int year, int month, int day) {
    // The year is counted from March, so a leap day comes last; 0001-01-01 becomes year 0, day
    // 306, and 306 - 719468 + 719162 gives 0.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t daysFrom1970 = era * 146097 + dayOfEra - 719468;
    constexpr std::int64_t kDaysFromYearOneTo1970 = 719162;
    return daysFrom1970 + kDaysFromYearOneTo1970;
}

}  // namespace

Ticks TicksFromLocalDateTime(int year, int month, int day, int hour, int minute, int second) {
    const std::int64_t seconds =
        DaysFromYearOne(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return seconds * kTicksPerSecond;
}

Ticks TicksAt(WallClock::TimePoint moment) {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<nanoseconds>(moment.time_since_epoch());
    // Rounding down rather than towards zero keeps the fraction non-negative before 1970: -0.3 s
    // becomes -1 s plus 0.7 s.
    const std::time_t whole = static_cast<std::time_t>(floor<seconds>(sinceEpoch).count());
    std::tm local{};
    localtime_r(&whole, &local);
    const Ticks wholeTicks = TicksFromLocalDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                    local.tm_hour, local.tm_min, local.tm_sec);
    const auto fraction = sinceEpoch - floor<seconds>(sinceEpoch);
    // Nanoseconds become ticks of 100 ns; the remainder is dropped.
    return wholeTicks + fraction.count() / 100;
}

std::string CurrentTicksText() {
    return std::to_string(TicksAt(Engine::Current().wallClock().Now()));
}

}  // namespace tiravel
