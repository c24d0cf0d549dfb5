#pragma once

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Object.h"

namespace tiravel {

// On the rolling dice: when the roll animation ends it lets the dice show its value.
class DiceController2 : public Behaviour {
  public:
    // The object with the GameDiceController.
    Handle<GameObject> mainDice;

    void FinishAnim();
};

}  // namespace tiravel
