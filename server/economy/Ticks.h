#pragma once

#include <cstdint>

namespace tiravel::server {

// The player record's time encoding: 100-nanosecond intervals since 1 January of the year 1. The
// server writes its own clock (UTC), so a device's clock or time zone changes nothing.
struct Ticks {
    static constexpr std::int64_t kPerMillisecond = 10'000;
    static constexpr std::int64_t kAtUnixEpoch = 621'355'968'000'000'000;

    static constexpr std::int64_t FromUnixMilliseconds(std::int64_t milliseconds) {
        return kAtUnixEpoch + milliseconds * kPerMillisecond;
    }
    static constexpr std::int64_t ToUnixMilliseconds(std::int64_t ticks) {
        return (ticks - kAtUnixEpoch) / kPerMillisecond;
    }
};

}  // namespace tiravel::server
