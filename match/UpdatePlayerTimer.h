#pragma once

#include <vector>

#include "platform/AudioSource.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Image.h"

namespace tiravel {

// The clock of one place: a ring that empties while the seat's turn runs, a warning at a quarter of the
// turn left, and, online, the end of the local player's turn when the ring is empty. An empty ring is dealt
// with once ("TIME 0" in the log once, not every frame) until the ring is refilled.
class UpdatePlayerTimer : public Behaviour {
  public:
    float playerTime = 20.0f;
    Handle<Image> timer;
    // The low-time warning has played; it plays once per clock and match.
    bool timeSoundsStarted = false;
    // Entry 0 is the warning sound.
    std::vector<Handle<AudioSource>> audioSources;
    // The object that carries the GameGUIController.
    Handle<GameObject> GUIController;
    // The local player's clock (the clock of the bottom place).
    bool myTimer = false;
    bool paused = false;

    void Pause();
    // A full turn again, running.
    void restartTimer();

  protected:
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    // Between its moments (the warning, the end) the clock only empties its ring, so a headless driver
    // may pass frames in one step; WakeForNextMoment makes it land on those moments.
    bool NeedsEveryFrame() const override { return false; }

  private:
    void Step(float frameSeconds);
    void WakeForNextMoment();
    void TimeUp();
    void StopWarning();

    // The empty ring has been dealt with; it is dealt with once until the ring is refilled.
    bool timeUpHandled_ = false;
};

}  // namespace tiravel
