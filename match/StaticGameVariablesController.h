#pragma once

#include <vector>

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Sprite.h"

namespace tiravel {

// Holder of the game's built-in pictures, on the object named "StaticGameVariablesContainer": the avatars
// and every emoji picture, pack after pack. It survives screen changes.
class StaticGameVariablesController : public Behaviour {
  public:
    std::vector<Sprite> avatars;
    std::vector<Sprite> emoji;
    int emojiPerPack = 12;
    int packsCount = 6;

    void destroy() { engine().Destroy(&gameObject()); }

  protected:
    void Start() override { engine().DontDestroyOnLoad(gameObject()); }
};

}  // namespace tiravel
