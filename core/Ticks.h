#pragma once

#include <cstdint>
#include <string>

#include "platform/WallClock.h"

namespace tiravel {

// Ticks: 100-nanosecond intervals from midnight at the start of 1 January of the year 1 (proleptic
// Gregorian calendar) to a local date and time.
using Ticks = std::int64_t;

inline constexpr Ticks kTicksPerSecond = 10'000'000;

// The ticks of a local calendar date and time.
Ticks TicksFromLocalDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// The ticks of the device's local time at that moment.
Ticks TicksAt(WallClock::TimePoint moment);

// The ticks of now on the engine's wall clock, as a decimal string.
std::string CurrentTicksText();

}  // namespace tiravel
