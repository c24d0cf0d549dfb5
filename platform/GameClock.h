#pragma once

#include "platform/Scheduler.h"

namespace tiravel {

// The one clock of the game. It moves only when the driver steps it: by real frame time in the window,
// by fixed virtual steps headless. Kept in whole microseconds so that virtual time adds up exactly.
class GameClock {
  public:
    Micros nowMicros() const { return now_; }
    double time() const { return ToSeconds(now_); }
    double deltaTime() const { return ToSeconds(delta_); }

    void Advance(Micros delta) {
        delta_ = delta;
        now_ += delta;
    }

  private:
    Micros now_ = 0;
    Micros delta_ = 0;
};

}  // namespace tiravel
