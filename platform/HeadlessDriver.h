#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Input.h"

namespace tiravel {

// Runs the engine without a window: virtual time in fixed steps, input given as data. A test says
// Advance(5.0) and five seconds of game time pass in a few microseconds of real time.
class HeadlessDriver {
  public:
    explicit HeadlessDriver(Engine& engine, double fixedStepSeconds = 0.01)
        : engine_(engine), fixedStep_(ToMicros(fixedStepSeconds)) {}

    // Steps the engine until `seconds` of game time have passed; the last step is shorter if needed.
    // Frames in which nothing can happen are passed in one step (see StepToNextEvent).
    void Advance(double seconds);
    // One step of the fixed length.
    void StepOnce();
    // One fixed step, or, while the engine is idle until its next timer and no input waits, the fixed steps
    // up to the one in which that timer falls due taken as one step, so that every timer fires in the step
    // it would fire in one step at a time. `alsoDue` is a due time kept outside the engine (a player's
    // pending press) that ends the skip the same way; `maxSteps` bounds it. Returns the fixed steps passed.
    std::int64_t StepToNextEvent(std::optional<Micros> alsoDue = std::nullopt,
                                 std::int64_t maxSteps = std::numeric_limits<std::int64_t>::max());

    // Input for the next step.
    void Click(Vec2 point);
    void PressKey(Key key) { pending_.emplace_back(KeyPress{key}); }
    void Type(std::string text) { pending_.emplace_back(TextEntered{std::move(text)}); }

    Engine& engine() const { return engine_; }
    double fixedStep() const { return ToSeconds(fixedStep_); }

  private:
    void Step(Micros delta);

    Engine& engine_;
    Micros fixedStep_;
    std::vector<InputEvent> pending_;
};

}  // namespace tiravel
