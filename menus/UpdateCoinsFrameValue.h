#pragma once

#include "platform/Behaviour.h"
#include "platform/Object.h"
#include "platform/Text.h"

namespace tiravel {

// A coin balance label that follows the player's record, looked at five times a second.
class UpdateCoinsFrameValue : public Behaviour {
  public:
    static constexpr double kPeriodSeconds = 0.2;

    int currentValue = -1;
    Handle<Text> text;

    void CheckAndUpdateValue();

  protected:
    void Start() override;
    bool NeedsEveryFrame() const override { return false; }
};

}  // namespace tiravel
