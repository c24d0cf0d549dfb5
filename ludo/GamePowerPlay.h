#pragma once

#include <optional>

#include "platform/Animator.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Text.h"
#include "platform/services/GameBackend.h"

namespace tiravel {

// The super-dice panel: the local player spends one super dice to choose the value of his next roll.
// The lock drawn over the value buttons while he owns none is what keeps him from choosing.
class GamePowerPlay : public Behaviour {
  public:
    // The panel that was created first while none lives.
    static GamePowerPlay* Instance() { return instance_; }

    // A chosen value waits for the next roll.
    bool superDice = false;
    int superDiceValue = 0;
    int superDiceCount = 0;
    Handle<Text> iconCount;
    Handle<GameObject> superDiceLock;
    Handle<GameObject> superDiceWindow;
    Handle<Text> titleCountText;
    Handle<Animator> SuperSixGlow;

    // Reads the count from the local record and refreshes the lock.
    void SuperDice();
    // One of the six value buttons.
    void SuperDiceValue(int value);

  protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

  private:
    void ShowCount();
    void OnSuperDiceSpent(const std::optional<BackendError>& refusal);

    // Super dice chosen whose spending the server has not answered yet.
    int spendsInFlight_ = 0;

    static inline GamePowerPlay* instance_ = nullptr;
};

}  // namespace tiravel
