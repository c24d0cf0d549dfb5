#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Component.h"
#include "platform/Scheduler.h"

namespace tiravel {

class Engine;

// What a routine step asks for next: wait so many seconds and run again, or end.
struct Wait {
    std::optional<double> seconds;
    static Wait Seconds(double s) { return {s}; }
    static Wait Done() { return {}; }
};

using RoutineStep = std::function<Wait()>;

// A component with a lifecycle and timers. The runtime calls, at the moments their names say:
// Awake (created, the first time its object is active), OnEnable (becomes active), Start (before its
// first Update), Update (every frame while active), OnDisable (becomes inactive), OnDestroy (destroyed).
// Every timer a behaviour starts belongs to it and ends when it is destroyed.
class Behaviour : public Component {
  public:
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    Engine& engine() const;

    // Runs `call` after `seconds`, under `name`; CancelInvoke(name) cancels every pending call of that name.
    void Invoke(std::string name, double seconds, std::function<void()> call);
    void CancelInvoke(std::string_view name);
    // Cancels every pending delayed call of this behaviour; its routines go on.
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

    // Waits `firstWait` seconds, then runs `step`; the step's result says how long to wait before it runs
    // again, or that the routine has ended.
    TimerId StartRoutine(double firstWait, RoutineStep step);
    void StopRoutine(TimerId routine);
    void StopAllRoutines();

  protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // Every frame while active and enabled. A behaviour that does not override it is not called per frame.
    virtual void Update() { hasUpdate_ = false; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Whether this frame's Update matters (an animation that plays, a clock that runs); while no behaviour
    // says so, a headless driver may pass the frames before the next timer in one step.
    virtual bool NeedsEveryFrame() const { return true; }

  private:
    friend class Engine;
    friend class GameObject;

    void HandleActivated();
    void HandleDeactivated();
    void HandleDestroyed();

    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;
    // The runtime's bookkeeping: when it was created, and which hook lists hold it.
    std::uint64_t creationOrder_ = 0;
    bool awaitingStart_ = false;
    bool updating_ = false;
    bool hasUpdate_ = true;
};

}  // namespace tiravel
