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

    // Game time runs at this rate of the driver's time: 0 pauses the game (timers, clocks, animations)
    // while input still reaches the screens, as when a platform dialog covers the game.
    double timeScale() const { return timeScale_; }
    void SetTimeScale(double scale) { timeScale_ = scale < 0 ? 0 : scale; }

    void Advance(Micros delta) {
        delta_ = timeScale_ == 1.0 ? delta : static_cast<Micros>(static_cast<double>(delta) * timeScale_);
        now_ += delta_;
    }

  private:
    Micros now_ = 0;
    Micros delta_ = 0;
    double timeScale_ = 1.0;
};

}  // namespace tiravel
