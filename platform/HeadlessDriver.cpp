#include "platform/HeadlessDriver.h"

#include <algorithm>

namespace tiravel {

void HeadlessDriver::Advance(double seconds) {
    for (Micros left = ToMicros(seconds); left > 0;) {
        const Micros delta = std::min(left, fixedStep_);
        Step(delta);
        left -= delta;
    }
}

void HeadlessDriver::StepOnce() {
    Step(fixedStep_);
}

void HeadlessDriver::Click(Vec2 point) {
    pending_.emplace_back(PointerDown{point});
    pending_.emplace_back(PointerUp{point});
}

void HeadlessDriver::Step(Micros delta) {
    const std::vector<InputEvent> input = std::move(pending_);
    pending_.clear();
    engine_.Step(ToSeconds(delta), input);
}

}  // namespace tiravel
