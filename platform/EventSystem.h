#pragma once

#include <span>

#include "platform/Input.h"
#include "platform/Object.h"

namespace tiravel {

class Engine;
class GameObject;
class InputField;

// Routes a frame's input to the widgets: a press goes to the topmost picture under the pointer and from
// there to the nearest button, toggle or text field among it and its parents; it fires when the pointer
// is released over the same widget. Typing goes to the focused text field, scrolling to the list under the
// pointer, and keys become pollable for the frame (InputState).
class EventSystem {
  public:
    explicit EventSystem(Engine& engine) : engine_(engine) {}

    void Dispatch(std::span<const InputEvent> events, InputState& state);
    // The object that would take a press at this point of the reference layout.
    GameObject* Pick(Vec2 point) const;

  private:
    void OnPointerDown(Vec2 point);
    void OnPointerUp(Vec2 point);
    void OnScroll(const Scroll& scroll);
    void OnKey(Key key);
    void Focus(InputField* field);

    Engine& engine_;
    Handle<GameObject> pressed_;
    Handle<InputField> focused_;
};

}  // namespace tiravel
