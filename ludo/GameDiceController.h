#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Sprite.h"

namespace tiravel {

class LudoGameController;

// The dice of one place: it rolls (a random value for the local human, the pre-drawn value for a
// computer player, the received value for another human; in a refereed match every value is the
// server's), plays the roll, shows the result and hands it to
// the turn controller. It also switches between "you may roll" (button, arrow, a vibration and a sound)
// and "not your turn" (a grey shadow).
class GameDiceController : public Behaviour {
  public:
    static constexpr const char* kRollAnimation = "RollDiceAnimation";

    // Entry v - 1 shows value v.
    std::array<Sprite, 6> diceValueSprites;
    Handle<GameObject> diceValueObject;
    // The rolling dice; its Animator plays "RollDiceAnimation", at whose end the dice shows its value.
    Handle<GameObject> diceAnim;
    Handle<GameObject> arrowObject;
    Handle<GameObject> notInteractable;
    bool isMyDice = false;
    // Carries the LudoGameController.
    Handle<GameObject> LudoController;
    Handle<LudoGameController> controller;
    Handle<Button> button;
    // Passed on to the turn controller, which ignores it.
    int player = 1;
    int steps = 0;
    // Told the value of every roll as it starts, before anything it leads to (the match's trace follows
    // the rolls through it).
    std::function<void(int value)> onRollStarted;
    // Sounds of the dice's AudioSource.
    std::string rollSound = "dice";
    std::string myTurnSound = "myturn";

    void RollDice();
    void RollDiceBot(int value);
    // The dice spins without a value: a roll asked of the server is on its way.
    void ShowRolling();
    void RollDiceStart(int value);
    void SetDiceValue();
    void EnableShot();
    void DisableShot();
    void EnableDiceShadow();
    void DisableDiceShadow();

  protected:
    void Start() override;

  private:
    void PauseTimers() const;
    void Vibrate() const;
    void PlaySound(const std::string& clip) const;
    static bool CurrentSeatIsBot();
    bool IsCurrentSeatsDice() const;
};

}  // namespace tiravel
