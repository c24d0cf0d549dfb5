#pragma once

#include <algorithm>
#include <chrono>

namespace tiravel::server {

// The time of refereed matches: the steady clock, or one that runs `rate` times faster for tests and load
// runs that play whole matches in seconds (every wait and deadline of a match shrinks alike).
class MatchClock {
  public:
    using Time = std::chrono::steady_clock::time_point;

    explicit MatchClock(double rate = 1.0) : rate(rate), origin(std::chrono::steady_clock::now()) {}

    Time Now() const {
        const auto real = std::chrono::steady_clock::now() - origin;
        return origin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(real * rate);
    }
    // How long to wait on the steady clock until this clock shows `due`.
    std::chrono::steady_clock::duration RealDelay(Time due) const {
        const auto ahead = std::max(due - Now(), std::chrono::steady_clock::duration::zero());
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(ahead / rate);
    }

  private:
    double rate;
    Time origin;
};

}  // namespace tiravel::server
