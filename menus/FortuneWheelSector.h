#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/GameObject.h"
#include "platform/Object.h"

namespace tiravel {

// One sector of the fortune wheel: the label that shows its prize, its weight in the server's draw and
// what happens when the wheel stops on it.
struct FortuneWheelSector {
    Handle<GameObject> ValueTextObject;
    std::string RewardValue = "100";
    std::int64_t Probability = 100;
    // The coins the sector pays (the server pays them; the screen shows them).
    std::int64_t coins = 100;
    std::function<void()> RewardCallback;
};

}  // namespace tiravel
