#pragma once

#include <chrono>
#include <optional>

namespace tiravel {

// The calendar time of the device (not game time). Tests set a fixed moment.
class WallClock {
  public:
    using TimePoint = std::chrono::system_clock::time_point;

    TimePoint Now() const { return fixed_ ? *fixed_ : std::chrono::system_clock::now(); }
    void SetFixed(TimePoint moment) { fixed_ = moment; }
    void UseSystemTime() { fixed_.reset(); }

  private:
    std::optional<TimePoint> fixed_;
};

}  // namespace tiravel
