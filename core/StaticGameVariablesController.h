#pragma once

#include <string_view>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Sprite.h"

namespace tiravel {

// Holder of the game's built-in pictures, on the object named "StaticGameVariablesContainer": the avatars
// and every emoji picture, pack after pack. It survives screen changes.
class StaticGameVariablesController : public Behaviour {
  public:
    static constexpr std::string_view kObjectName = "StaticGameVariablesContainer";

    // The holder of the running game, or nullptr before the first screen made it.
    static StaticGameVariablesController* Find(Engine& engine) {
        GameObject* holder = engine.Find(kObjectName);
        return holder ? holder->GetComponent<StaticGameVariablesController>() : nullptr;
    }

    std::vector<Sprite> avatars;
    std::vector<Sprite> emoji;
    int emojiPerPack = 12;
    int packsCount = 6;

    void destroy() { engine().Destroy(&gameObject()); }

  protected:
    void Start() override { engine().DontDestroyOnLoad(gameObject()); }
};

}  // namespace tiravel
