/*
 * Turns spans of game time into engine steps, joining idle fixed steps into one, and hands each
 * step the input queued since the last.
 */
#include "platform/HeadlessDriver.h"

#include <algorithm>

namespace tiravel {

void HeadlessDriver::Advance(double seconds) {
    Micros left = ToMicros(seconds);
    while (left >= fixedStep_) {
        left -= StepToNextEvent(std::nullopt, left / fixedStep_) * fixedStep_;
    }
    if (left > 0) {
        Step(left);
    }
}

std::int64_t HeadlessDriver::StepToNextEvent(std::optional<Micros> alsoDue, std::int64_t maxSteps) {
    std::int64_t steps = 1;
    if (pending_.empty() && engine_.IdleUntilNextTimer()) {
        const std::optional<Micros> timer = engine_.scheduler().NextDue();
        const std::optional<Micros> due = timer && alsoDue ? std::min(*timer, *alsoDue)
                                          : timer          ? timer
                                                           : alsoDue;
        if (due) {
            const Micros ahead = *due - engine_.clock().nowMicros();
            // Rounds up to whole steps: with a fixed step of 10000 and a timer 25000 ahead, 34999
            // / 10000 gives 3. An overdue timer still takes 1 step, and maxSteps must be at least
            // 1 for the clamp.
            steps = std::clamp<std::int64_t>((ahead + fixedStep_ - 1) / fixedStep_, 1, maxSteps);
        }
    }
    Step(steps * fixedStep_);
    return steps;
}

void HeadlessDriver::StepOnce() {
    Step(fixedStep_);
}

void HeadlessDriver::Click(Vec2 point) {
    pending_.emplace_back(PointerDown{point});
    pending_.emplace_back(PointerUp{point});
}

void HeadlessDriver::Step(Micros delta) {
    // Emptied before the engine runs, so input queued during the step waits for the next.
    const std::vector<InputEvent> input = std::move(pending_);
    pending_.clear();
    engine_.Step(ToSeconds(delta), input);
}

}  // namespace tiravel
