/*
 * Turns changes of activity, enabling and destruction into lifecycle callbacks, and passes delayed
 * calls and routines to the engine's scheduler. Flags remember which callbacks have run, so
 * OnEnable and OnDisable alternate and Awake runs once. Timers are filed under the behaviour's id;
 * routines use an empty name, which is how they are told apart from delayed calls.
 */
#include "platform/Behaviour.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace tiravel {

Behaviour::~Behaviour() = default;

Engine& Behaviour::engine() const {
    return gameObject().engine();
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && IsAlive() && gameObject().activeInHierarchy();
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    // The flag changes even on an inactive or not yet awoken object; HandleActivated reads it when
    // the object becomes active.
    enabled_ = enabled;
    if (gameObject().activeInHierarchy() && awoken_) {
        if (enabled && !enabledCalled_) {
            enabledCalled_ = true;
            OnEnable();
        } else if (!enabled && enabledCalled_) {
            enabledCalled_ = false;
            OnDisable();
        }
    }
    engine().RefreshHooks(*this);
}

void Behaviour::HandleActivated() {
    if (!IsAlive()) {
        return;
    }
    if (!awoken_) {
        // Set before the call, so Awake can switch the behaviour off and on again: that runs
        // OnEnable from SetEnabled, and the test below then finds enabledCalled_ set and does not
        // run it twice.
        awoken_ = true;
        Awake();
    }
    if (enabled_ && !enabledCalled_ && IsAlive() && gameObject().activeInHierarchy()) {
        enabledCalled_ = true;
        OnEnable();
    }
    engine().RefreshHooks(*this);
}

void Behaviour::HandleDeactivated() {
    if (enabledCalled_) {
        enabledCalled_ = false;
        OnDisable();
    }
    engine().RefreshHooks(*this);
}

// OnDisable comes before OnDestroy, and a behaviour that never awoke gets neither.
void Behaviour::HandleDestroyed() {
    HandleDeactivated();
    engine().scheduler().CancelAll(id());
    if (awoken_) {
        OnDestroy();
    }
    engine().scheduler().CancelAll(id());  // timers that OnDestroy itself started
    engine().UnregisterBehaviour(*this);
    Release();
}

void Behaviour::Invoke(std::string name, double seconds, std::function<void()> call) {
    Engine& runtime = engine();
    runtime.scheduler().Schedule(id(), std::move(name), runtime.clock().nowMicros() + ToMicros(seconds),
                                 [call = std::move(call)]() -> std::optional<Micros> {
                                     call();
                                     return std::nullopt;
                                 });
}

void Behaviour::CancelInvoke(std::string_view name) {
    engine().scheduler().Cancel(id(), name);
}

void Behaviour::CancelInvoke() {
    engine().scheduler().CancelNamed(id());
}

bool Behaviour::IsInvoking(std::string_view name) const {
    return engine().scheduler().IsPending(id(), name);
}

TimerId Behaviour::StartRoutine(double firstWait, RoutineStep step) {
    Engine& runtime = engine();
    return runtime.scheduler().Schedule(id(), "", runtime.clock().nowMicros() + ToMicros(firstWait),
                                        [step = std::move(step)]() -> std::optional<Micros> {
                                            // A result without seconds ends the timer;
                                            // Wait::Seconds(0.5) makes the step run again after
                                            // half a second.
                                            const Wait next = step();
                                            if (!next.seconds) {
                                                return std::nullopt;
                                            }
                                            return ToMicros(*next.seconds);
                                        });
}

void Behaviour::StopRoutine(TimerId routine) {
    engine().scheduler().Cancel(routine);
}

void Behaviour::StopAllRoutines() {
    engine().scheduler().Cancel(id(), "");
}

}  // namespace tiravel
