#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/Math.h"

namespace tiravel {

enum class Key { Back, Backspace, Enter };

// Input reaches the runtime as data, one list per frame, from the window or from a headless driver.
struct PointerDown {
    Vec2 position;
};
struct PointerUp {
    Vec2 position;
};
struct Scroll {
    Vec2 position;
    float delta = 0;  // layout pixels; positive scrolls the content up
};
struct KeyPress {
    Key key;
};
struct TextEntered {
    std::string text;
};
using InputEvent = std::variant<PointerDown, PointerUp, Scroll, KeyPress, TextEntered>;

// What the game can poll during a frame.
class InputState {
  public:
    bool GetKeyDown(Key key) const {
        for (Key pressed : keysThisFrame_) {
            if (pressed == key) {
                return true;
            }
        }
        return false;
    }

  private:
    friend class EventSystem;
    std::vector<Key> keysThisFrame_;
};

}  // namespace tiravel
