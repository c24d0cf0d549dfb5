#pragma once

#include <chrono>
#include <cstdint>

namespace tiravel::server {

// The server's one source of the current time, injected so that tests can move it (token expiry,
// rate limits) without waiting.
class Clock {
  public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint Now() const = 0;

    std::int64_t NowMilliseconds() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Now().time_since_epoch()).count();
    }
};

class SystemClock final : public Clock {
  public:
    TimePoint Now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace tiravel::server
