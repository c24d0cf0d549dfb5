#pragma once

#include "platform/Behaviour.h"
#include "platform/Log.h"

namespace tiravel {

// On the super-dice window.
class SuperDice : public Behaviour {
  protected:
    void OnEnable() override { Log::Info("Super Dice Enable"); }
};

}  // namespace tiravel
